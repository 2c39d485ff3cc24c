// Packed complex values of the AVX2 kernels: two consecutive elements of
// one transform in a 256-bit register (Z2), or one in a 128-bit register
// (Z1), with the operations the butterflies use.  Included only by files
// compiled for AVX2/FMA, inside their isa_avx2 namespace.
#pragma once

#include <immintrin.h>

#include "cplx.h"

namespace vrk::cx {
inline namespace isa_avx2 {

// Two complex values [r0 i0 r1 i1], and one [r i].
struct Z2 {
    __m256d v;
};
struct Z1 {
    __m128d v;
};

inline Z2 operator+(const Z2& a, const Z2& b) { return {_mm256_add_pd(a.v, b.v)}; }
inline Z2 operator-(const Z2& a, const Z2& b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline Z2 scale(const Z2& a, double s) { return {_mm256_mul_pd(a.v, _mm256_set1_pd(s))}; }
inline Z2 zero_like(const Z2&) { return {_mm256_setzero_pd()}; }
template <int Dir>
inline Z2 rot90(const Z2& a) {
    __m256d swapped = _mm256_permute_pd(a.v, 0x5);
    if constexpr (Dir > 0)
        return {_mm256_xor_pd(swapped, _mm256_set_pd(0.0, -0.0, 0.0, -0.0))};
    else
        return {_mm256_xor_pd(swapped, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))};
}
// a * w (Dir > 0) or a * conj(w), w holding two twiddles.
template <int Dir>
inline Z2 twiddle2(const Z2& a, __m256d w) {
    __m256d wr = _mm256_movedup_pd(w);
    __m256d wi = _mm256_permute_pd(w, 0xF);
    __m256d cross = _mm256_mul_pd(_mm256_permute_pd(a.v, 0x5), wi);
    if constexpr (Dir > 0)
        return {_mm256_fmaddsub_pd(a.v, wr, cross)};
    else
        return {_mm256_fmsubadd_pd(a.v, wr, cross)};
}

inline Z1 operator+(const Z1& a, const Z1& b) { return {_mm_add_pd(a.v, b.v)}; }
inline Z1 operator-(const Z1& a, const Z1& b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Z1 scale(const Z1& a, double s) { return {_mm_mul_pd(a.v, _mm_set1_pd(s))}; }
inline Z1 zero_like(const Z1&) { return {_mm_setzero_pd()}; }
template <int Dir>
inline Z1 rot90(const Z1& a) {
    __m128d swapped = _mm_permute_pd(a.v, 0x1);
    if constexpr (Dir > 0)
        return {_mm_xor_pd(swapped, _mm_set_pd(0.0, -0.0))};
    else
        return {_mm_xor_pd(swapped, _mm_set_pd(-0.0, 0.0))};
}
template <int Dir>
inline Z1 twiddle1(const Z1& a, __m128d w) {
    __m128d wr = _mm_movedup_pd(w);
    __m128d wi = _mm_permute_pd(w, 0x3);
    __m128d cross = _mm_mul_pd(_mm_permute_pd(a.v, 0x1), wi);
    if constexpr (Dir > 0)
        return {_mm_fmaddsub_pd(a.v, wr, cross)};
    else
        return {_mm_fmsubadd_pd(a.v, wr, cross)};
}

inline const double* dp(const C* p) { return reinterpret_cast<const double*>(p); }
inline double* dp(C* p) { return reinterpret_cast<double*>(p); }
inline Z2 load2(const C* p) { return {_mm256_loadu_pd(dp(p))}; }
inline Z2 load2(const C* lo, const C* hi) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(dp(lo))), _mm_loadu_pd(dp(hi)), 1)};
}
inline void store2(C* p, const Z2& z) { _mm256_storeu_pd(dp(p), z.v); }
inline Z1 load1(const C* p) { return {_mm_loadu_pd(dp(p))}; }
inline void store1(C* p, const Z1& z) { _mm_storeu_pd(dp(p), z.v); }

// Products with one twiddle w, the same in both halves of a Z2.
template <int Dir>
inline Z2 twiddle(const Z2& a, const C& w) {
    return twiddle2<Dir>(a, _mm256_setr_pd(w.r, w.i, w.r, w.i));
}
template <int Dir>
inline Z1 twiddle(const Z1& a, const C& w) {
    return twiddle1<Dir>(a, _mm_setr_pd(w.r, w.i));
}

}  // namespace isa_avx2
}  // namespace vrk::cx
