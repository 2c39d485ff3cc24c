// Four transforms side by side in the lanes of AVX2 vectors, as separate
// real and imaginary parts: the lane twiddles, the 4x4 transpose and the
// loads and stores that the radix-4 step over the quarters of two_pass.h
// needs, shared by the
// complex kernel and the real line kernels built on it.  Included only by
// files compiled for AVX2/FMA, inside their VREK_ISA namespace.
#pragma once

#include <immintrin.h>

#include "cplx.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// Four values, one a lane (Z4 of packed_avx512.h holds four side by side).
using Q4 = cplx<V4>;

// y times w (Dir > 0) or conj(w), w = exp(+2 pi i ...) given lane by lane.
template <int Dir>
VREK_ALWAYS_INLINE Q4 twiddle_lanes(const Q4& y, const double* wr_p, const double* wi_p) {
    const __m256d wr = _mm256_load_pd(wr_p), wi = _mm256_load_pd(wi_p);
    if constexpr (Dir > 0)
        return {_mm256_fmsub_pd(y.r, wr, _mm256_mul_pd(y.i, wi)), _mm256_fmadd_pd(y.r, wi, _mm256_mul_pd(y.i, wr))};
    else
        return {_mm256_fmadd_pd(y.r, wr, _mm256_mul_pd(y.i, wi)), _mm256_fmsub_pd(y.i, wr, _mm256_mul_pd(y.r, wi))};
}

// Columns of a[0..3]'s lanes: out[l] = (a0[l], a1[l], a2[l], a3[l]).
VREK_ALWAYS_INLINE void transpose_lanes4(__m256d a0, __m256d a1, __m256d a2, __m256d a3, __m256d* out) {
    const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
    const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
    out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The interleaved values z[0..3] at p, split into parts in lane order
// 0, 2, 1, 3, as in-lane unpacking leaves them; store_unpacked is its inverse.
VREK_ALWAYS_INLINE Q4 load_unpacked(const double* p) {
    const __m256d lo = _mm256_loadu_pd(p), hi = _mm256_loadu_pd(p + 4);
    return {_mm256_unpacklo_pd(lo, hi), _mm256_unpackhi_pd(lo, hi)};
}
VREK_ALWAYS_INLINE void store_unpacked(double* p, const Q4& z) {
    _mm256_storeu_pd(p, _mm256_unpacklo_pd(z.r, z.i));
    _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(z.r, z.i));
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
