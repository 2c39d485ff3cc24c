// The range splitter: coverage, alignment, worker numbers, nesting, and
// calls from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "threads.h"

namespace {

using vrk::threads::parallel_for;

struct Chunk {
    std::int64_t begin, end;
    int worker;
    std::thread::id thread;
};

// Runs a split and returns its chunks in range order, with the worker number and thread that took
// each.
std::vector<Chunk> chunks_of(int nthreads, std::int64_t count, std::int64_t align, std::int64_t min_chunk) {
    std::mutex mu;
    std::vector<Chunk> seen;
    parallel_for(nthreads, count, align, min_chunk, [&](std::int64_t b, std::int64_t e, int w) {
        // Long enough that the workers overlap.
        volatile double sink = 0;
        // The volatile variable keeps the compiler from dropping this loop. It runs before the
        // lock is taken; inside the lock, the workers would wait for one another instead of
        // overlapping.
        for (std::int64_t i = 0; i < (e - b) * 2000; ++i) sink = sink + 1.0;
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back({b, e, w, std::this_thread::get_id()});
    });
    // Chunks are recorded in the order they finish, which varies from run to run; sorting by start
    // lets the caller walk the range from front to back.
    std::sort(seen.begin(), seen.end(), [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; });
    return seen;
}

TEST(ThreadEngine, ChunksCoverTheRangeOnceAtAlignedBoundaries) {
    struct Case {
        int nthreads;
        std::int64_t count, align, min_chunk;
        // For 1000 items aligned to 4 there are 250 units, so 4 threads get the full 4 * 16 = 64
        // chunks. For 37 items there are only 10 units, the last one short, hence 10 chunks. With
        // 1001 items and a minimum of 100, 10 chunks fit. A single thread gets the whole range as
        // one chunk.
        std::size_t want_chunks;
    } cases[] = {
        // Sixteen chunks per thread, never under min_chunk items, never
        // more than the aligned units.
        {4, 1000, 4, 1, 64}, {3, 37, 4, 1, 10}, {8, 5, 4, 1, 2}, {8, 1001, 1, 100, 10}, {8, 399, 1, 100, 3},
        {2, 7, 8, 1, 1},     {1, 500, 1, 1, 1},  {16, 16, 1, 1, 16},
    };
    for (const Case& c : cases) {
        const auto seen = chunks_of(c.nthreads, c.count, c.align, c.min_chunk);
        ASSERT_EQ(seen.size(), c.want_chunks) << c.nthreads << " threads, " << c.count << " items";
        std::int64_t next = 0;
        std::set<int> workers;
        for (const Chunk& ch : seen) {
            // Each chunk must begin exactly where the one before ended, which rules out gaps and
            // overlaps together; the check after the loop adds that the last one reaches the end.
            EXPECT_EQ(ch.begin, next);
            EXPECT_LT(ch.begin, ch.end);
            // Only the end of the range may be unaligned, as with 37 items aligned to 4.
            if (ch.end != c.count) {
                EXPECT_EQ(ch.end % c.align, 0) << ch.end;
            }
            EXPECT_GE(ch.end - ch.begin, std::min(c.min_chunk, c.count));
            EXPECT_TRUE(ch.worker >= 0 && ch.worker < std::max(1, c.nthreads));
            workers.insert(ch.worker);
            next = ch.end;
        }
        EXPECT_EQ(next, c.count);
        EXPECT_LE(workers.size(), static_cast<std::size_t>(std::max(1, c.nthreads)));
    }
}

TEST(ThreadEngine, SplitWorkRunsOnSeveralThreadsAndNeverMoreThanAsked) {
    // Each chunk waits (a bounded time) until a second thread has joined in:
    // the caller alone could never get past its first chunk.
    std::mutex mu;
    std::set<std::thread::id> ids;
    parallel_for(4, 4000, 1, 1, [&](std::int64_t, std::int64_t, int) {
        {
            std::lock_guard<std::mutex> lock(mu);
            ids.insert(std::this_thread::get_id());
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mu);
                // Returning ends only this chunk. Once two threads are known, the remaining chunks
                // pass straight through, so the wait is paid at the start.
                if (ids.size() > 1) return;
            }
            // The deadline turns a missing second thread into a failed expectation instead of a
            // test that hangs. The lock is released before this point, so another thread can
            // register itself while this one spins.
            if (std::chrono::steady_clock::now() > give_up) return;
            std::this_thread::yield();
        }
    });
    EXPECT_GT(ids.size(), 1u);
    EXPECT_LE(ids.size(), 4u);
}

TEST(ThreadEngine, EachThreadStartsOnItsOwnContiguousShare) {
    // 4 threads, 16 chunks of 10 items: every thread's first chunk waits
    // (a bounded time) until all four have one, so each first chunk is the
    // start of that worker's quarter, not just the next one free.
    constexpr int kThreads = 4;
    std::mutex mu;
    // The value -1 means that the worker has had no chunk yet; real chunks start at 0 or above.
    std::vector<std::int64_t> first(kThreads, -1);
    int started = 0;
    parallel_for(kThreads, 160, 10, 1, [&](std::int64_t b, std::int64_t, int w) {
        {
            std::lock_guard<std::mutex> lock(mu);
            // Only a worker's first chunk is recorded and waits. Later ones return at once, so
            // they cannot overwrite the start.
            if (first[w] >= 0) return;
            first[w] = b;
            ++started;
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mu);
                if (started == kThreads) return;
            }
            if (std::chrono::steady_clock::now() > give_up) return;
            std::this_thread::yield();
        }
    });
    // Sixteen chunks of 10 items give each worker four in a row, so the quarters start at 0, 40,
    // 80 and 120. Handing out the next free chunk would give 0, 10, 20 and 30 instead.
    EXPECT_EQ(first, (std::vector<std::int64_t>{0, 40, 80, 120}));
}

TEST(ThreadEngine, NestedCallsRunOnTheCallingThreadWithItsWorkerNumber) {
    std::atomic<int> bad{0};
    parallel_for(4, 4, 1, 1, [&](std::int64_t, std::int64_t, int w) {
        const std::thread::id me = std::this_thread::get_id();
        if (vrk::threads::current_worker() != w) ++bad;
        // A plain int is enough, because the nested call is expected to run its function on this
        // thread alone.
        int calls = 0;
        parallel_for(8, 1000, 1, 1, [&](std::int64_t b, std::int64_t e, int inner) {
            ++calls;
            // Although it asks for 8 threads, the nested call must pass the whole range in a
            // single chunk, under the outer worker's number.
            if (b != 0 || e != 1000 || inner != w || std::this_thread::get_id() != me) ++bad;
        });
        if (calls != 1) ++bad;
    });
    EXPECT_EQ(bad.load(), 0);
    // Outside any region the calling thread counts as worker 0.
    EXPECT_EQ(vrk::threads::current_worker(), 0);
}

TEST(ThreadEngine, CallsFromSeveralThreadsAtOnceAllFinishAndStayWithinTheirCount) {
    constexpr int kCallers = 6, kRounds = 200;
    std::atomic<int> bad{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                // The chunks write to separate elements, so the increments need no lock; only the
                // set of thread ids does. All 300 counters must equal 1 in the end, which catches
                // items skipped as well as items done twice.
                std::vector<int> hits(300, 0);
                std::mutex mu;
                std::set<std::thread::id> ids;
                parallel_for(3, 300, 2, 1, [&](std::int64_t b, std::int64_t e, int) {
                    for (std::int64_t i = b; i < e; ++i) ++hits[i];
                    std::lock_guard<std::mutex> lock(mu);
                    ids.insert(std::this_thread::get_id());
                });
                // The limit of 3 applies to each call on its own, even with six callers splitting
                // work at the same time.
                if (ids.size() > 3 || std::count(hits.begin(), hits.end(), 1) != 300) ++bad;
            }
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
