// Thread count in force and the range splitter.  Serial for now: the
// splitter runs every chunk on the calling thread.
#include "threads.h"

#include <sched.h>

#include <atomic>

#include <vrek/vrek.h>

namespace vrk::threads {

namespace {
std::atomic<int> g_count{1};
}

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

void run_range(int, std::int64_t count, std::int64_t, std::int64_t, RangeBody body, void* context) {
    if (count > 0) body(context, 0, count, 0);
}

}  // namespace vrk::threads

extern "C" int vrek_set_threads(int nthreads) {
    if (nthreads < 0) return 1;
    vrk::threads::g_count.store(nthreads == 0 ? vrk::threads::available_processors() : nthreads,
                                std::memory_order_relaxed);
    return 0;
}

extern "C" int vrek_get_threads(void) { return vrk::threads::count_in_force(); }
