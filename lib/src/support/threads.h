// The library's one thread engine.  Plans record the count in force when they
// are created; work is split here only into independent pieces (transforms of
// a batch, lines of an axis, blocks of a pass), so kernels never see threads
// and the split never changes the arithmetic.
#pragma once

#include <cstdint>

namespace vrk::threads {

// The count set by vrek_set_threads (0 already resolved to the processors
// this process may run on); 1 by default.
int count_in_force();

// Processors available to this process (its CPU affinity).
int available_processors();

using RangeBody = void (*)(void* context, std::int64_t begin, std::int64_t end, int worker);

// Calls body over [0, count) in contiguous chunks on up to nthreads threads;
// worker (0 <= worker < nthreads) names the thread that runs the chunk, the
// caller being 0; a thread may run several chunks, one after another.  Every chunk
// boundary but the last is a multiple of align, so an item runs the same
// code path whatever the split.  Chunks smaller than min_chunk items are not
// worth a thread: small work stays on the calling thread.  Runs on the
// calling thread alone when nthreads <= 1.  Returns when every chunk is done.
//
// A call made inside a chunk (nested), or while the workers serve another
// call, runs its whole range on the calling thread with the caller's
// worker number: no call ever runs on more threads than it asked for, and
// none waits for another.
void run_range(int nthreads, std::int64_t count, std::int64_t align, std::int64_t min_chunk, RangeBody body,
               void* context);

// The same with any callable f(begin, end, worker).
template <class F>
void parallel_for(int nthreads, std::int64_t count, std::int64_t align, std::int64_t min_chunk, F&& f) {
    run_range(
        nthreads, count, align, min_chunk,
        [](void* c, std::int64_t b, std::int64_t e, int w) { (*static_cast<F*>(c))(b, e, w); }, &f);
}

// The worker number of the chunk the calling thread is running; 0 outside
// any chunk.  A plan called inside a chunk uses this worker's scratch.
int current_worker();

// Threads the plan call in progress on this thread may use: set by a plan's
// entry point for the duration of one call (CallScope), 1 outside calls.
// Steps of a single large transform split their loops with it; inside a
// chunk any split runs serially anyway.
int call_threads();

class CallScope {
public:
    explicit CallScope(int nthreads);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    int saved_;
};

// Items worth one thread when each item costs about flops_per_item
// floating-point operations: enough that a chunk outweighs the handoff.
std::int64_t min_chunk_for(double flops_per_item);

// Floating-point operations of one complex transform of length n, roughly.
double transform_flops(std::int64_t n);

}  // namespace vrk::threads
