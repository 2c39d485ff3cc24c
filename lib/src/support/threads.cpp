// The thread engine: a small persistent pool of std::threads that serves
// one split call at a time.  Workers spin briefly after a call, since the
// next one (the next axis pass, the next batch) usually follows at once,
// then sleep on a condition variable.  A call that finds the pool busy, or
// that is made from inside a chunk, runs on its own thread.
#include "threads.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <vrek/vrek.h>

namespace vrk::threads {

namespace {

// Workers the pool ever holds; larger counts are served by this many.
constexpr int kMaxThreads = 256;
// A call is cut into up to this many chunks per thread.  Each thread runs
// the chunks of its own contiguous share in order, then takes what is left
// of the others' shares: a worker that starts late (the machine is busy)
// leaves its share to the others instead of holding up the call, and a
// thread that is not late keeps to neighbouring data.  Sixteen rather than
// four: the threads then end within a sixteenth of a share of each other,
// where a thread slowed for a while (the machine is shared) held up the
// end of batches far beyond the cache by up to a quarter.
constexpr std::int64_t kChunksPerThread = 16;
// Busy-wait rounds of a worker between calls and of a caller for its
// workers, before either sleeps.
constexpr int kSpinRounds = 1 << 12;
// Work a chunk should carry to outweigh waking a worker (a few microseconds).
constexpr double kMinChunkFlops = 2.0e5;

std::atomic<int> g_count{1};
thread_local int tl_worker = 0;
thread_local bool tl_inside = false;
thread_local int tl_call_threads = 1;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The chunks [next, end) of one thread's share not yet taken; one cache
// line each, so that threads draining their own shares do not contend.
struct alignas(64) Share {
    std::atomic<int> next{0};
    int end = 0;
};

struct Job {
    RangeBody body;
    void* context;
    std::int64_t count, units, align;
    int chunks;
    int helpers;                // workers that may join besides the caller
    std::atomic<int> joined{0};  // workers that asked to
    std::atomic<int> pending{0};
    Share* shares;  // helpers + 1 of them, lent by the pool for the call

    std::int64_t bound(int c) const {
        const std::int64_t b = units * c / chunks * align;
        return b < count ? b : count;
    }

    void share_out() {
        const int threads = helpers + 1;
        for (int w = 0; w < threads; ++w) {
            shares[w].next.store(static_cast<int>(static_cast<std::int64_t>(chunks) * w / threads),
                                 std::memory_order_relaxed);
            shares[w].end = static_cast<int>(static_cast<std::int64_t>(chunks) * (w + 1) / threads);
        }
    }

    // A chunk not yet taken, from worker's own share first; -1 when none is left.
    int take(int worker) {
        const int threads = helpers + 1;
        for (int i = 0; i < threads; ++i) {
            Share& s = shares[(worker + i) % threads];
            if (s.next.load(std::memory_order_relaxed) >= s.end) continue;
            const int c = s.next.fetch_add(1, std::memory_order_relaxed);
            if (c < s.end) return c;
        }
        return -1;
    }
};

class Pool {
public:
    // Runs job on the caller and up to job.helpers workers; false when
    // another call holds the pool.
    bool run(Job& job);

private:
    void grow(int helpers);
    void serve(unsigned long long seen);
    void run_chunks(Job& job, int worker);

    Share shares_[kMaxThreads];  // the shares of the call holding busy_
    std::atomic<bool> busy_{false};
    std::atomic<Job*> job_{nullptr};
    std::atomic<unsigned long long> generation_{0};
    std::atomic<int> users_{0};  // workers that may be looking at job_
    std::mutex mu_;
    std::condition_variable wake_, done_;
    int sleepers_ = 0;  // guarded by mu_
    int size_ = 0;      // touched only by the caller holding busy_
};

// Never destroyed: its threads live for the process, and a worker may be
// the thread that ends the program.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

void Pool::run_chunks(Job& job, int worker) {
    const int saved_worker = tl_worker;
    const bool saved_inside = tl_inside;
    tl_inside = true;
    tl_worker = worker;
    for (int c; (c = job.take(worker)) >= 0;) {
        job.body(job.context, job.bound(c), job.bound(c + 1), worker);
        if (job.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mu_);
            done_.notify_all();
        }
    }
    tl_worker = saved_worker;
    tl_inside = saved_inside;
}

// seen: the generation before the first call this worker is to serve.
void Pool::serve(unsigned long long seen) {
    for (;;) {
        for (int r = 0; r < kSpinRounds && generation_.load(std::memory_order_acquire) == seen; ++r) cpu_relax();
        if (generation_.load(std::memory_order_acquire) == seen) {
            std::unique_lock<std::mutex> lock(mu_);
            ++sleepers_;
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            --sleepers_;
        }
        seen = generation_.load(std::memory_order_acquire);
        users_.fetch_add(1, std::memory_order_seq_cst);
        if (Job* job = job_.load(std::memory_order_seq_cst)) {
            const int worker = job->joined.fetch_add(1, std::memory_order_relaxed) + 1;
            if (worker <= job->helpers) run_chunks(*job, worker);
        }
        users_.fetch_sub(1, std::memory_order_seq_cst);
    }
}

void Pool::grow(int helpers) {
    // A worker that cannot be started leaves its chunks to the others.
    try {
        const unsigned long long now = generation_.load(std::memory_order_relaxed);
        for (; size_ < helpers && size_ < kMaxThreads; ++size_) std::thread([this, now] { serve(now); }).detach();
    } catch (...) {
    }
}

bool Pool::run(Job& job) {
    bool expected = false;
    if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    grow(job.helpers);
    job.shares = shares_;
    job.share_out();
    job.pending.store(job.chunks, std::memory_order_relaxed);
    job_.store(&job, std::memory_order_seq_cst);
    generation_.fetch_add(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (sleepers_ > 0) wake_.notify_all();
    }
    run_chunks(job, 0);
    for (int r = 0; r < kSpinRounds && job.pending.load(std::memory_order_acquire) != 0; ++r) cpu_relax();
    if (job.pending.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> lock(mu_);
        done_.wait(lock, [&] { return job.pending.load(std::memory_order_acquire) == 0; });
    }
    // No worker may still hold the job when it leaves this frame.
    job_.store(nullptr, std::memory_order_seq_cst);
    while (users_.load(std::memory_order_seq_cst) != 0) cpu_relax();
    busy_.store(false, std::memory_order_release);
    return true;
}

}  // namespace

int available_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return 1;
}

int count_in_force() { return g_count.load(std::memory_order_relaxed); }

int current_worker() { return tl_worker; }

int call_threads() { return tl_call_threads; }

CallScope::CallScope(int nthreads) : saved_(tl_call_threads) { tl_call_threads = nthreads; }

CallScope::~CallScope() { tl_call_threads = saved_; }

double transform_flops(std::int64_t n) {
    double bits = 0;
    for (std::int64_t m = n; m > 1; m >>= 1) bits += 1;
    return 5.0 * static_cast<double>(n) * (bits > 0 ? bits : 1);
}

std::int64_t min_chunk_for(double flops_per_item) {
    if (flops_per_item <= 0) return 1;
    const double items = kMinChunkFlops / flops_per_item;
    return items < 1 ? 1 : static_cast<std::int64_t>(items + 0.5);
}

void run_range(int nthreads, std::int64_t count, std::int64_t align, std::int64_t min_chunk, RangeBody body,
               void* context) {
    if (count <= 0) return;
    if (align < 1) align = 1;
    if (min_chunk < 1) min_chunk = 1;
    std::int64_t k = nthreads < kMaxThreads ? nthreads : kMaxThreads;
    const std::int64_t units = (count + align - 1) / align;
    if (k > units) k = units;
    if (k > count / min_chunk) k = count / min_chunk;
    if (k <= 1 || tl_inside) {
        body(context, 0, count, tl_worker);
        return;
    }
    std::int64_t chunks = k * kChunksPerThread;
    if (chunks > units) chunks = units;
    if (chunks > count / min_chunk) chunks = count / min_chunk;
    Job job;
    job.body = body;
    job.context = context;
    job.count = count;
    job.units = units;
    job.align = align;
    job.chunks = static_cast<int>(chunks);
    job.helpers = static_cast<int>(k - 1);
    if (!pool().run(job)) body(context, 0, count, tl_worker);
}

}  // namespace vrk::threads

extern "C" int vrek_set_threads(int nthreads) {
    if (nthreads < 0) return 1;
    vrk::threads::g_count.store(nthreads == 0 ? vrk::threads::available_processors() : nthreads,
                                std::memory_order_relaxed);
    return 0;
}

extern "C" int vrek_get_threads(void) { return vrk::threads::count_in_force(); }
