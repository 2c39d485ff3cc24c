// The arithmetic of the split steps on four frequency pairs at once, as
// separate real and imaginary vectors whose lanes are matched: lane l of a
// holds frequency k_l and lane l of its mirror m - k_l, with w = W^k_l =
// exp(dir 2 pi i k_l / 2m).  Shared by the split pass over memory and by
// the line kernels that split in registers.  Included only by files
// compiled for AVX2/FMA.
#pragma once

#include <immintrin.h>

#include "complex/cplx.h"

namespace vrk::real {

struct Soa {
    __m256d re, im;
};

// Forward: frequencies k (lo) and m - k (hi) of the 2m reals from the
// half-length spectrum at k (a) and at m - k (b):
// X[k] = E + W^k O and X[m-k] = conj(E - W^k O).
VREK_ALWAYS_INLINE void split_pairs(Soa a, Soa b, __m256d wr, __m256d wi, Soa& lo, Soa& hi) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d er = _mm256_mul_pd(half, _mm256_add_pd(a.re, b.re));
    const __m256d ei = _mm256_mul_pd(half, _mm256_sub_pd(a.im, b.im));
    const __m256d orr = _mm256_mul_pd(half, _mm256_add_pd(a.im, b.im));
    const __m256d oi = _mm256_mul_pd(half, _mm256_sub_pd(b.re, a.re));
    const __m256d tr = _mm256_fmsub_pd(wr, orr, _mm256_mul_pd(wi, oi));
    const __m256d ti = _mm256_fmadd_pd(wr, oi, _mm256_mul_pd(wi, orr));
    lo = {_mm256_add_pd(er, tr), _mm256_add_pd(ei, ti)};
    hi = {_mm256_sub_pd(er, tr), _mm256_sub_pd(ti, ei)};
}

// Backward: the half-length inputs at k (lo) and at m - k (hi) from the
// frequencies a at k and c at m - k.
VREK_ALWAYS_INLINE void join_pairs(Soa a, Soa c, __m256d wr, __m256d wi, Soa& lo, Soa& hi) {
    const __m256d er = _mm256_add_pd(a.re, c.re), ei = _mm256_sub_pd(a.im, c.im);
    const __m256d dr = _mm256_sub_pd(a.re, c.re), di = _mm256_add_pd(a.im, c.im);
    const __m256d orr = _mm256_fmsub_pd(dr, wr, _mm256_mul_pd(di, wi));
    const __m256d oi = _mm256_fmadd_pd(dr, wi, _mm256_mul_pd(di, wr));
    lo = {_mm256_sub_pd(er, oi), _mm256_add_pd(ei, orr)};
    hi = {_mm256_add_pd(er, oi), _mm256_sub_pd(orr, ei)};
}

// The same for the input at k alone, where its mirror is not wanted.
VREK_ALWAYS_INLINE Soa join_one(Soa a, Soa c, __m256d wr, __m256d wi) {
    const __m256d er = _mm256_add_pd(a.re, c.re), ei = _mm256_sub_pd(a.im, c.im);
    const __m256d dr = _mm256_sub_pd(a.re, c.re), di = _mm256_add_pd(a.im, c.im);
    return {_mm256_fnmadd_pd(dr, wi, _mm256_fnmadd_pd(di, wr, er)), _mm256_fmadd_pd(dr, wr, _mm256_fnmadd_pd(di, wi, ei))};
}

// Lanes in reverse order.
VREK_ALWAYS_INLINE __m256d reversed(__m256d v) { return _mm256_permute4x64_pd(v, 0x1B); }

}  // namespace vrk::real
