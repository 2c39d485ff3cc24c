// The tile copies two rows and two lines at a time: one 256-bit load takes
// two neighbouring values of a row, and one lane swap between the loads of
// two rows gives two neighbouring values of each line.  The same swap serves
// both directions.  Odd last rows and lines go one value at a time.
#include "nd/tile_copy.h"

// Compiled with -mavx2 -mfma by the build; without them, the fallback below.
#if defined(__AVX2__) && defined(__FMA__) && !defined(VREK_PORTABLE_KERNELS)
#include <immintrin.h>

#include "complex/kernel_table.h"

namespace vrk::nd {

namespace {

inline const double* dp(const vrek_complex* p) { return reinterpret_cast<const double*>(p); }
inline double* dp(vrek_complex* p) { return reinterpret_cast<double*>(p); }

// Values b, b + 1 of rows k, k + 1 in x and y to values k, k + 1 of lines b, b + 1.
inline void swap_2x2(__m256d x, __m256d y, double* first, double* second) {
    _mm256_storeu_pd(first, _mm256_permute2f128_pd(x, y, 0x20));
    _mm256_storeu_pd(second, _mm256_permute2f128_pd(x, y, 0x31));
}

}  // namespace

bool have_avx2_tiles() { return cx::cpu_has_avx2(); }

void copy_into_tile_avx2(const vrek_complex* lines, std::int64_t stride, vrek_complex* tile, std::int64_t pitch,
                         std::int64_t n, std::int64_t g) {
    const std::int64_t n2 = n & ~std::int64_t{1}, g2 = g & ~std::int64_t{1};
    for (std::int64_t k = 0; k < n2; k += 2) {
        const vrek_complex* r0 = lines + k * stride;
        const vrek_complex* r1 = r0 + stride;
        for (std::int64_t b = 0; b < g2; b += 2)
            swap_2x2(_mm256_loadu_pd(dp(r0 + b)), _mm256_loadu_pd(dp(r1 + b)), dp(tile + b * pitch + k),
                     dp(tile + (b + 1) * pitch + k));
        if (g2 < g) {
            tile[g2 * pitch + k] = r0[g2];
            tile[g2 * pitch + k + 1] = r1[g2];
        }
    }
    if (n2 < n)
        for (std::int64_t b = 0; b < g; ++b) tile[b * pitch + n2] = lines[n2 * stride + b];
}

void copy_from_tile_avx2(vrek_complex* lines, std::int64_t stride, const vrek_complex* tile, std::int64_t pitch,
                         std::int64_t n, std::int64_t g) {
    const std::int64_t n2 = n & ~std::int64_t{1}, g2 = g & ~std::int64_t{1};
    for (std::int64_t k = 0; k < n2; k += 2) {
        vrek_complex* r0 = lines + k * stride;
        vrek_complex* r1 = r0 + stride;
        for (std::int64_t b = 0; b < g2; b += 2)
            swap_2x2(_mm256_loadu_pd(dp(tile + b * pitch + k)), _mm256_loadu_pd(dp(tile + (b + 1) * pitch + k)),
                     dp(r0 + b), dp(r1 + b));
        if (g2 < g) {
            r0[g2] = tile[g2 * pitch + k];
            r1[g2] = tile[g2 * pitch + k + 1];
        }
    }
    if (n2 < n)
        for (std::int64_t b = 0; b < g; ++b) lines[n2 * stride + b] = tile[b * pitch + n2];
}

}  // namespace vrk::nd

#else

namespace vrk::nd {
bool have_avx2_tiles() { return false; }
void copy_into_tile_avx2(const vrek_complex*, std::int64_t, vrek_complex*, std::int64_t, std::int64_t,
                         std::int64_t) {}
void copy_from_tile_avx2(vrek_complex*, std::int64_t, const vrek_complex*, std::int64_t, std::int64_t,
                         std::int64_t) {}
}  // namespace vrk::nd

#endif
