// Four consecutive complex values of one transform in a 512-bit register
// (Z4), on the Packed<V> of packed_avx2.h (whose shuffles cover this width
// in the wide build): its loads, stores and constant twiddles.  Included
// only by files of the wide build (VREK_PACKED_QUADS).
#pragma once

#include <immintrin.h>

#include "packed_avx2.h"

namespace vrk::cx {
inline namespace VREK_ISA {

typedef double V8 __attribute__((vector_size(64)));
using Z4 = Packed<V8>;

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
