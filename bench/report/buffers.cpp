#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "peers.h"
#include "placements.h"

namespace report {

void fill_random(double* x, std::size_t count) {
    std::uint64_t s = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < count; ++i) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        x[i] = static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    }
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Arrays from this size lie on transparent huge pages where the system
// grants them on request, as vrek_malloc's and numpy's large arrays do:
// every library's, so that none pays a page walk per row of a large
// strided pass where another does not.
constexpr std::size_t kHugeFrom = std::size_t{4} << 20;

// A mapping of its own, 2 MiB aligned, asked for on huge pages; null
// where the system refuses it.
void* map_huge(std::size_t bytes, Keep& keep) {
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(m) + kHugePage - 1) / kHugePage * kHugePage;
    void* p = reinterpret_cast<void*>(start);
#if defined(MADV_HUGEPAGE)
    madvise(p, length - kHugePage, MADV_HUGEPAGE);
#endif
    keep.emplace_back(m, [length](void* q) { munmap(q, length); });
    return p;
}

}  // namespace

double* keep_doubles(std::size_t count, Keep& keep) {
    const std::size_t offset = next_array_offset();
    const std::size_t bytes = ((count * sizeof(double) + 63) / 64) * 64 + offset;
    void* p = bytes >= kHugeFrom ? map_huge(bytes, keep) : nullptr;
    if (!p) {
        p = std::aligned_alloc(64, bytes ? bytes : 64);
        if (!p) throw std::bad_alloc();
        keep.emplace_back(p, [](void* q) { std::free(q); });
    }
    double* x = reinterpret_cast<double*>(static_cast<char*>(p) + offset);
    fill_random(x, count);
    return x;
}

}  // namespace report
