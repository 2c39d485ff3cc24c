// The library allocator: 64-byte aligned blocks with a header and a trailing
// canary, counted atomically so that leaks and peak use can be reported.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include <vrek/vrek.h>

#include "memory.h"
#include "scratch_cache.h"

namespace {

constexpr std::size_t kAlign = 64;
// Blocks this large are mapped on their own, in whole huge pages, with
// huge pages asked for: transforms walk them in strides of many pages, and
// with 4 KiB pages nearly every far-apart access misses the TLB.  Fresh
// mappings, since memory that the heap hands out again keeps the small
// pages it had.  From 4 MiB on, where rounding up to whole huge pages
// costs at most half as much again.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeBlockBytes = std::size_t(4) << 20;
constexpr std::uint64_t kLiveMagic = 0x5652454b4c495645ull;   // "VREKLIVE"
constexpr std::uint64_t kFreedMagic = 0x5652454b46524545ull;  // "VREKFREE"
constexpr std::uint64_t kTailMagic = 0xa5c3e1f00f1e3c5aull;
constexpr std::uint64_t kHeadMagic = 0x3c5aa5c3e1f00f1eull;

// Sits in the 64 bytes just before the user's block, keeping it aligned.
struct alignas(kAlign) BlockHeader {
    std::uint64_t magic;
    std::uint64_t size;
    std::uint64_t size_check;  // ~size: catches a header overwritten by an underrun
    std::uint64_t mapped;      // bytes of the block's own mapping, 0 where it came from the heap
    std::uint64_t unused[3];
    std::uint64_t head_canary;  // right before the user's bytes, so that a short underrun hits it
};
static_assert(sizeof(BlockHeader) == kAlign);

std::atomic<long long> live_blocks{0};
std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_bytes{0};

void note_allocation(long long bytes) {
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    long long now = live_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Small freed blocks wait here before going back to the system, so that a
// second vrek_free of one of them reads memory we still own and is caught.
constexpr std::size_t kQuarantineSlots = 64;
constexpr std::uint64_t kQuarantineMaxSize = 1 << 16;
std::atomic<BlockHeader*> quarantine[kQuarantineSlots];
std::atomic<std::size_t> quarantine_next{0};

void release(BlockHeader* header) {
    if (header->mapped) {
        munmap(header, header->mapped);
        return;
    }
    if (header->size > kQuarantineMaxSize) {
        std::free(header);
        return;
    }
    std::size_t slot = quarantine_next.fetch_add(1, std::memory_order_relaxed) % kQuarantineSlots;
    BlockHeader* evicted = quarantine[slot].exchange(header, std::memory_order_acq_rel);
    std::free(evicted);
}

// total bytes on whole huge pages of a mapping of their own; null when
// the system refuses the mapping.
void* map_huge(std::size_t total) {
    const std::size_t span = total + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = start + span - (aligned + total);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + total), tail);
    // Advice only: where the system has no huge pages to give, the block
    // works as it is.
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), total, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void* allocate(size_t n, std::size_t huge_from) {
    // header + data + tail canary, rounded up to the alignment
    if (n > (static_cast<size_t>(-1) >> 2)) vrek_die("vrek_malloc: out of memory\n");
    size_t total = (sizeof(BlockHeader) + n + sizeof(std::uint64_t) + kAlign - 1) / kAlign * kAlign;
    std::uint64_t mapped = 0;
    void* raw = nullptr;
    if (total >= huge_from) {
        const std::size_t whole = (total + kHugePage - 1) / kHugePage * kHugePage;
        raw = map_huge(whole);
        if (raw) mapped = whole;
    }
    if (!raw) raw = std::aligned_alloc(kAlign, total);
    if (!raw) vrek_die("vrek_malloc: out of memory\n");
    auto* header = static_cast<BlockHeader*>(raw);
    header->magic = kLiveMagic;
    header->size = n;
    header->size_check = ~static_cast<std::uint64_t>(n);
    header->mapped = mapped;
    header->head_canary = kHeadMagic;
    unsigned char* user = reinterpret_cast<unsigned char*>(header + 1);
    std::memcpy(user + n, &kTailMagic, sizeof kTailMagic);
    note_allocation(static_cast<long long>(n));
    return user;
}

// Whether a header that may start a mapping of its own (2 MiB aligned)
// lies in memory that is no longer mapped: a mapped block goes back to the
// system whole, header and all, so its second vrek_free would read nothing.
bool header_unmapped(const BlockHeader* header) {
    if (reinterpret_cast<std::uintptr_t>(header) % kHugePage != 0) return false;
    unsigned char resident;
    return mincore(const_cast<BlockHeader*>(header), 1, &resident) != 0 && errno == ENOMEM;
}

}  // namespace

void* vrk::allocate_on_huge_pages(std::size_t n) { return allocate(n, 0); }

extern "C" void* vrek_malloc(size_t n) { return allocate(n, kHugeBlockBytes); }

extern "C" void vrek_free(void* p) {
    if (!p) return;
    auto* header = static_cast<BlockHeader*>(p) - 1;
    if (header_unmapped(header) || header->magic == kFreedMagic) vrek_die("vrek_free: block freed twice\n");
    if (header->magic != kLiveMagic || header->size_check != ~header->size ||
        header->head_canary != kHeadMagic)
        vrek_die("vrek_free: block header damaged (buffer underrun or foreign pointer)\n");
    std::uint64_t tail;
    std::memcpy(&tail, static_cast<unsigned char*>(p) + header->size, sizeof tail);
    if (tail != kTailMagic) vrek_die("vrek_free: canary after block damaged (buffer overrun)\n");
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
    live_bytes.fetch_sub(static_cast<long long>(header->size), std::memory_order_relaxed);
    header->magic = kFreedMagic;
    release(header);
}

// The caller's scratch cache goes back first; the caches of other threads
// are the library's reusable buffers, freed when those threads end.
extern "C" void vrek_check_memory_leaks(void) {
    vrk::scratch::release_thread_cache();
    long long blocks = live_blocks.load() - vrk::scratch::cached_blocks();
    if (blocks != 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "vrek: memory leak: %lld blocks (%lld bytes) still allocated\n", blocks,
                     live_bytes.load() - vrk::scratch::cached_bytes());
        vrek_die("vrek: memory leak detected\n");
    }
}

extern "C" void vrek_print_max_memory_usage(void) {
    std::printf("\nMaximum number of bytes allocated by vrek: %lld\n", peak_bytes.load());
}
