// Four consecutive complex values of one transform in a 512-bit register
// (Z4), on the Packed<V> of packed_avx2.h (whose shuffles cover this width
// in the wide build): its loads, stores and constant twiddles.  Included
// only by files of the wide build (VREK_PACKED_QUADS).
#pragma once

#include <immintrin.h>

#include "packed_avx2.h"

namespace vrk::cx {
inline namespace VREK_ISA {

using Z4 = Packed<V8>;  // V8: cplx.h

// [lo hi], as a builtin for the reason given at swap_parts.
inline __m512d join_halves(__m256d lo, __m256d hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7); }

template <>
inline Z4 load_packed<Z4>(const C* p) {
    return {_mm512_loadu_pd(dp(p))};
}
template <>
inline Z4 load_strided<Z4>(const C* p, std::size_t stride) {
    const Z2 lo = load_strided<Z2>(p, stride), hi = load_strided<Z2>(p + 2 * stride, stride);
    return {join_halves(lo.v, hi.v)};
}
// A 4 x 4 block of values in four registers, x[m] holding row m, turned
// into its columns: x[t] then holds the old x[0..3] at t.  Two shuffles a
// register.
inline void transpose_block(Z4* x) {
    const V8 q0 = x[0].v, q1 = x[1].v, q2 = x[2].v, q3 = x[3].v;
    const V8 lo01 = __builtin_shufflevector(q0, q1, 0, 1, 2, 3, 8, 9, 10, 11);
    const V8 hi01 = __builtin_shufflevector(q0, q1, 4, 5, 6, 7, 12, 13, 14, 15);
    const V8 lo23 = __builtin_shufflevector(q2, q3, 0, 1, 2, 3, 8, 9, 10, 11);
    const V8 hi23 = __builtin_shufflevector(q2, q3, 4, 5, 6, 7, 12, 13, 14, 15);
    x[0].v = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5, 8, 9, 12, 13);
    x[1].v = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7, 10, 11, 14, 15);
    x[2].v = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5, 8, 9, 12, 13);
    x[3].v = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7, 10, 11, 14, 15);
}
// The 4 x 4 block p[m stride + t] (m, t = 0..3) by columns: x[t] holds
// p[t], p[stride + t], p[2 stride + t], p[3 stride + t].  One load and two
// shuffles a register, where the strided load of each takes four and three.
inline void load_transposed(Z4* x, const C* p, std::size_t stride) {
    for (int m = 0; m < 4; ++m) x[m] = load_packed<Z4>(p + m * stride);
    transpose_block(x);
}
inline void store_packed(C* p, const Z4& z) { _mm512_storeu_pd(dp(p), z.v); }

// Twiddles of four consecutive i, the first two at w, the other two one
// block of the pair layout further on.
template <>
inline V8 load_twiddles<Z4>(const C* w, std::size_t block) {
    return join_halves(_mm256_loadu_pd(dp(w)), _mm256_loadu_pd(dp(w + block)));
}

template <int Dir>
inline Z4 twiddle(const Z4& a, const C& w) {
    return twiddle_pairs<Dir>(a, _mm512_setr_pd(w.r, w.i, w.r, w.i, w.r, w.i, w.r, w.i));
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
