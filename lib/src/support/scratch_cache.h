// Scratch for plan execution that must not allocate per call: each thread
// keeps a small stack of buffers that grow to the largest request and are
// freed when the thread ends.  Thread-safe plans take all their scratch from
// here; a threaded plan's chunks other than worker 0 do too, so that a plan
// owns only one worker's scratch whatever its thread count.
#pragma once

#include <cstddef>

namespace vrk::scratch {

// Scratch of one chunk of work on the calling thread: the plan's own buffer
// (own, own_bytes; null for thread-safe plans) when the chunk is worker 0's
// and it fits, else a buffer of at least `bytes` from the thread's cache.
// Nested ones (a plan calling its sub-plan) get distinct buffers; they end
// in reverse order of their start, as scopes do.  Pages::huge asks for a
// buffer of the thread's own on huge pages (allocate_on_huge_pages), for
// blocks that a transform walks in long strides.
enum class Pages { any, huge };

class WorkerScratch {
public:
    WorkerScratch(void* own, std::size_t own_bytes, std::size_t bytes, Pages pages = Pages::any);
    ~WorkerScratch();
    WorkerScratch(const WorkerScratch&) = delete;
    WorkerScratch& operator=(const WorkerScratch&) = delete;

    void* get() const { return p_; }
    template <class T>
    T* as() const {
        return static_cast<T*>(p_);
    }

private:
    void* p_;
    enum class Source { own, cache, heap } source_;
};

// Scratch that a transform reads while it writes the caller's arrays (or
// the other way round) starts at a page offset far from theirs: at equal
// offsets the loads wait on the stores they alias in the low address bits,
// and the lines that a pass reads and writes at once fall into the same
// cache sets and evict each other, so a transform's speed depended on
// where the allocator happened to put the buffers (large blocks of one
// allocator all share one offset).  A buffer for that use is this much
// larger than its contents.
constexpr std::size_t kPageSlack = 4096;

// Up to this size scratch always goes apart.  Larger scratch goes apart
// where whole passes run between it and the caller's output (a chain of
// Stockham passes: 65536 and 262144 ran a tenth faster); the rest measured
// faster where it lies (a prime of 8191, 4%).
constexpr std::size_t kApartUpTo = std::size_t{256} << 10;

// Within [block, block + kPageSlack): the address, 64-byte aligned if
// block is, whose offset in its page lies midway along the longer way
// round the page between the offsets of a and b (half a page from a when
// they are equal).
void* apart_in_page(void* block, const void* a, const void* b);

// Frees the calling thread's cache; nothing of it may be in use.
void release_thread_cache();

// Blocks held by the caches of all threads: owned by the library for reuse,
// not leaked.
long long cached_blocks();
long long cached_bytes();

}  // namespace vrk::scratch
