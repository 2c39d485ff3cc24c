/*
 * Hands each piece of work its scratch memory from one of three sources and takes it back when the
 * scope ends. A WorkerScratch tries the plan's own buffer first, then the next level of the
 * calling thread's cache, then a plain allocation, and remembers which it used so that its
 * destructor undoes just that. Cached buffers outlive the scope; two counters shared by the
 * threads track them.
 */
#include "scratch_cache.h"

#include <atomic>
#include <cstdint>

#include <vrek/vrek.h>

#include "memory.h"
#include "threads.h"

namespace vrk::scratch {

namespace {

// Nesting depth the cache serves; deeper scratch (not reached by the
// library's own plans) is allocated for the call.
constexpr int kDepth = 8;
// Buffers grow in steps of this many bytes, so that slowly growing
// requests do not reallocate every time.
constexpr std::size_t kGrain = 4096;

// Relaxed order is enough: these are totals only, and no other data is published through them.
std::atomic<long long> g_cached_blocks{0};
std::atomic<long long> g_cached_bytes{0};

struct Cache {
    void* block[kDepth] = {};
    std::size_t size[kDepth] = {};
    bool huge[kDepth] = {};
    // Levels now in use; blocks at or above it are idle but kept.
    int depth = 0;

    ~Cache() { release(); }

    void release() {
        for (int d = 0; d < kDepth; ++d) drop(d);
    }

    void drop(int d) {
        if (!block[d]) return;
        vrek_free(block[d]);
        g_cached_blocks.fetch_sub(1, std::memory_order_relaxed);
        g_cached_bytes.fetch_sub(static_cast<long long>(size[d]), std::memory_order_relaxed);
        block[d] = nullptr;
        size[d] = 0;
        huge[d] = false;
    }

    void* take(std::size_t bytes, Pages pages) {
        const int d = depth++;
        const bool want_huge = pages == Pages::huge;
        // A huge-page block also serves ordinary requests, but an ordinary block is replaced when
        // huge pages are wanted, even if large enough.
        if (size[d] < bytes || (want_huge && !huge[d])) {
            // Freed before the new allocation, so old contents are lost and the two never coexist.
            drop(d);
            // Rounds up to whole grains: 5000 bytes become 8192.
            size[d] = (bytes + kGrain - 1) / kGrain * kGrain;
            block[d] = want_huge ? allocate_on_huge_pages(size[d]) : vrek_malloc(size[d]);
            huge[d] = want_huge;
            g_cached_blocks.fetch_add(1, std::memory_order_relaxed);
            g_cached_bytes.fetch_add(static_cast<long long>(size[d]), std::memory_order_relaxed);
        }
        return block[d];
    }
};

thread_local Cache tl_cache;

}  // namespace

WorkerScratch::WorkerScratch(void* own, std::size_t own_bytes, std::size_t bytes, Pages pages) {
    if (own && bytes <= own_bytes && threads::current_worker() == 0) {
        p_ = own;
        source_ = Source::own;
    } else if (tl_cache.depth < kDepth) {
        p_ = tl_cache.take(bytes, pages);
        source_ = Source::cache;
    } else {
        p_ = pages == Pages::huge ? allocate_on_huge_pages(bytes) : vrek_malloc(bytes);
        source_ = Source::heap;
    }
}

WorkerScratch::~WorkerScratch() {
    // Only the level is given back, which is why scopes must end in reverse order.
    if (source_ == Source::cache)
        --tl_cache.depth;
    else if (source_ == Source::heap)
        vrek_free(p_);
}

void* apart_in_page(void* block, const void* a, const void* b) {
    const std::uintptr_t page = kPageSlack;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t oa = reinterpret_cast<std::uintptr_t>(a) % page;
    const std::uintptr_t ob = reinterpret_cast<std::uintptr_t>(b) % page;
    const std::uintptr_t ahead = (ob - oa) % page;  // from a forward to b
    // With offsets a = 0 and b = 1024, ahead is 1024, so the longer way runs from b and target is
    // 1024 + 3072 / 2 = 2560.
    const std::uintptr_t target = ahead >= page / 2 ? oa + ahead / 2 : ob + (page - ahead) / 2;
    // Unsigned wrap-around is harmless because the page size is a power of two; rounding down
    // keeps the shift at most 4032.
    return reinterpret_cast<void*>(base + ((target - base) % page & ~std::uintptr_t{63}));
}

void release_thread_cache() {
    // Does nothing while a scope on this thread still holds a level.
    if (tl_cache.depth == 0) tl_cache.release();
}

long long cached_blocks() { return g_cached_blocks.load(std::memory_order_relaxed); }

long long cached_bytes() { return g_cached_bytes.load(std::memory_order_relaxed); }

}  // namespace vrk::scratch
