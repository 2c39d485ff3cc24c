// Streaming copies with 256-bit stores, compiled for AVX2 by the build:
// streaming stores of 32 bytes fill a line in half the stores of 16-byte
// ones, and a copy far beyond the cache measured a tenth faster with them.
#include "memory_hints_wide.h"

#if defined(__AVX2__) && !defined(VREK_PORTABLE_KERNELS)
#include <immintrin.h>

#include "complex/kernel_table.h"

namespace vrk::hints {

bool wide_streams() { return cx::cpu_has_avx2(); }

void copy_pairs_wide(const double* src, double* dst, std::ptrdiff_t pairs) {
    std::ptrdiff_t k = 0;
    // dst is 16-byte aligned: one pair brings it to 32 bytes.
    if ((reinterpret_cast<std::uintptr_t>(dst) & 31) != 0 && pairs > 0) {
        _mm_stream_pd(dst, _mm_loadu_pd(src));
        k = 1;
    }
    for (; k + 2 <= pairs; k += 2) _mm256_stream_pd(dst + 2 * k, _mm256_loadu_pd(src + 2 * k));
    if (k < pairs) _mm_stream_pd(dst + 2 * k, _mm_loadu_pd(src + 2 * k));
}

}  // namespace vrk::hints

#else

namespace vrk::hints {

bool wide_streams() { return false; }

void copy_pairs_wide(const double*, double*, std::ptrdiff_t) {}

}  // namespace vrk::hints

#endif
