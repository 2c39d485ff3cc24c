// The arithmetic of the split steps on several frequency pairs at once, as
// separate real and imaginary vectors whose lanes are matched: lane l of a
// holds frequency k_l and lane l of its mirror m - k_l, with w = W^k_l =
// exp(dir 2 pi i k_l / 2m).  Shared by the split pass over memory and by
// the line kernels that split in registers: four pairs a 256-bit vector,
// and eight a 512-bit one where the build has AVX-512.  Included only by
// files compiled for AVX2/FMA.
#pragma once

#include <immintrin.h>

#include <type_traits>

#include "complex/cplx.h"

namespace vrk::real {

// V is one of cx::V4 and cx::V8 (the intrinsics' types carry attributes
// that a template argument would drop).
template <class V>
struct SoaOf {
    V re, im;
};
using Soa = SoaOf<cx::V4>;
// The twiddles' vector type, taken from the pairs'.
template <class V>
using Same = std::type_identity_t<V>;

// a * b - c, a * b + c and c - a * b, each rounded once.
VREK_ALWAYS_INLINE __m256d fmsub(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
VREK_ALWAYS_INLINE __m256d fmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
VREK_ALWAYS_INLINE __m256d fnmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fnmadd_pd(a, b, c); }
#if defined(__AVX512F__)
VREK_ALWAYS_INLINE cx::V8 fmsub(cx::V8 a, cx::V8 b, cx::V8 c) { return _mm512_fmsub_pd(a, b, c); }
VREK_ALWAYS_INLINE cx::V8 fmadd(cx::V8 a, cx::V8 b, cx::V8 c) { return _mm512_fmadd_pd(a, b, c); }
VREK_ALWAYS_INLINE cx::V8 fnmadd(cx::V8 a, cx::V8 b, cx::V8 c) { return _mm512_fnmadd_pd(a, b, c); }
#endif

// Forward: frequencies k (lo) and m - k (hi) of the 2m reals from the
// half-length spectrum at k (a) and at m - k (b):
// X[k] = E + W^k O and X[m-k] = conj(E - W^k O).
template <class V>
VREK_ALWAYS_INLINE void split_pairs(SoaOf<V> a, SoaOf<V> b, Same<V> wr, Same<V> wi, SoaOf<V>& lo, SoaOf<V>& hi) {
    const V er = 0.5 * (a.re + b.re);
    const V ei = 0.5 * (a.im - b.im);
    const V orr = 0.5 * (a.im + b.im);
    const V oi = 0.5 * (b.re - a.re);
    const V tr = fmsub(wr, orr, wi * oi);
    const V ti = fmadd(wr, oi, wi * orr);
    lo = {er + tr, ei + ti};
    hi = {er - tr, ti - ei};
}

// Backward: the half-length inputs at k (lo) and at m - k (hi) from the
// frequencies a at k and c at m - k.
template <class V>
VREK_ALWAYS_INLINE void join_pairs(SoaOf<V> a, SoaOf<V> c, Same<V> wr, Same<V> wi, SoaOf<V>& lo, SoaOf<V>& hi) {
    const V er = a.re + c.re, ei = a.im - c.im;
    const V dr = a.re - c.re, di = a.im + c.im;
    const V orr = fmsub(dr, wr, di * wi);
    const V oi = fmadd(dr, wi, di * wr);
    lo = {er - oi, ei + orr};
    hi = {er + oi, orr - ei};
}

// The same for the input at k alone, where its mirror is not wanted.
template <class V>
VREK_ALWAYS_INLINE SoaOf<V> join_one(SoaOf<V> a, SoaOf<V> c, Same<V> wr, Same<V> wi) {
    const V er = a.re + c.re, ei = a.im - c.im;
    const V dr = a.re - c.re, di = a.im + c.im;
    return {fnmadd(dr, wi, fnmadd(di, wr, er)), fmadd(dr, wr, fnmadd(di, wi, ei))};
}

// Lanes in reverse order.
VREK_ALWAYS_INLINE __m256d reversed(__m256d v) { return _mm256_permute4x64_pd(v, 0x1B); }
#if defined(__AVX512F__)
VREK_ALWAYS_INLINE cx::V8 reversed(cx::V8 v) { return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }
#endif

}  // namespace vrk::real
