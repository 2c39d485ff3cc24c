// The library allocator: 64-byte aligned blocks with a header and a trailing
// canary, counted atomically so that leaks and peak use can be reported.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include <vrek/vrek.h>

#include "scratch_cache.h"

namespace {

constexpr std::size_t kAlign = 64;
// Blocks this large start on a huge-page boundary and ask for huge pages:
// transforms walk them in strides of many pages, and with 4 KiB pages
// nearly every far-apart access of a large array misses the TLB.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeAdviceBytes = std::size_t(4) << 20;
constexpr std::uint64_t kLiveMagic = 0x5652454b4c495645ull;   // "VREKLIVE"
constexpr std::uint64_t kFreedMagic = 0x5652454b46524545ull;  // "VREKFREE"
constexpr std::uint64_t kTailMagic = 0xa5c3e1f00f1e3c5aull;
constexpr std::uint64_t kHeadMagic = 0x3c5aa5c3e1f00f1eull;

// Sits in the 64 bytes just before the user's block, keeping it aligned.
struct alignas(kAlign) BlockHeader {
    std::uint64_t magic;
    std::uint64_t size;
    std::uint64_t size_check;  // ~size: catches a header overwritten by an underrun
    std::uint64_t unused[4];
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
    if (header->size > kQuarantineMaxSize) {
        std::free(header);
        return;
    }
    std::size_t slot = quarantine_next.fetch_add(1, std::memory_order_relaxed) % kQuarantineSlots;
    BlockHeader* evicted = quarantine[slot].exchange(header, std::memory_order_acq_rel);
    std::free(evicted);
}

}  // namespace

extern "C" void* vrek_malloc(size_t n) {
    // header + data + tail canary, rounded up to the alignment
    if (n > (static_cast<size_t>(-1) >> 2)) vrek_die("vrek_malloc: out of memory\n");
    size_t total = (sizeof(BlockHeader) + n + sizeof(std::uint64_t) + kAlign - 1) / kAlign * kAlign;
    const bool huge = total >= kHugeAdviceBytes;
    if (huge) total = (total + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = std::aligned_alloc(huge ? kHugePage : kAlign, total);
    if (!raw) vrek_die("vrek_malloc: out of memory\n");
    // Advice only: where the system has no huge pages to give, the block
    // works as it is.
    if (huge) madvise(raw, total, MADV_HUGEPAGE);
    auto* header = static_cast<BlockHeader*>(raw);
    header->magic = kLiveMagic;
    header->size = n;
    header->size_check = ~static_cast<std::uint64_t>(n);
    header->head_canary = kHeadMagic;
    unsigned char* user = reinterpret_cast<unsigned char*>(header + 1);
    std::memcpy(user + n, &kTailMagic, sizeof kTailMagic);
    note_allocation(static_cast<long long>(n));
    return user;
}

extern "C" void vrek_free(void* p) {
    if (!p) return;
    auto* header = static_cast<BlockHeader*>(p) - 1;
    if (header->magic == kFreedMagic) vrek_die("vrek_free: block freed twice\n");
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
