/*
 * Provides benchmark arrays holding the same pseudo-random values in [-0.5, 0.5) on every call,
 * placed at the current offset past a 64-byte boundary.
 */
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

double* keep_doubles(std::size_t count, Keep& keep) {
    const std::size_t offset = next_array_offset();
    // Nine doubles take 72 bytes, rounded up to 128 before the offset is added.
    const std::size_t bytes = ((count * sizeof(double) + 63) / 64) * 64 + offset;
    void* p = std::aligned_alloc(64, bytes ? bytes : 64);
    if (!p) throw std::bad_alloc();
    // Frees p, the start of the block, not the shifted pointer returned.
    keep.emplace_back(p, [](void* q) { std::free(q); });
    double* x = reinterpret_cast<double*>(static_cast<char*>(p) + offset);
    fill_random(x, count);
    return x;
}

}  // namespace report
