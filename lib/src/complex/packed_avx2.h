// Packed complex values of the AVX2 kernels: two consecutive elements of
// one transform in a 256-bit register (Z2), or one in a 128-bit register
// (Z1), with the operations the butterflies use.  One template serves both
// widths (and the 512-bit one of packed_avx512.h); the per-width shuffles
// sit in the overloads below.  Included only by files compiled for
// AVX2/FMA, inside their VREK_ISA namespace.
#pragma once

#include <cstddef>
#include <immintrin.h>

#include "cplx.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// Values [r0 i0 r1 i1] (V = V4, an __m256d) or [r i] (V = V2, an __m128d).
template <class V>
struct Packed {
    V v;
};
using Z2 = Packed<V4>;
using Z1 = Packed<V2>;

// [i r] of every value; [r r]; [i i].
inline __m256d swap_parts(__m256d v) { return _mm256_permute_pd(v, 0x5); }
inline __m128d swap_parts(__m128d v) { return _mm_permute_pd(v, 0x1); }
inline __m256d real_parts(__m256d v) { return _mm256_movedup_pd(v); }
inline __m128d real_parts(__m128d v) { return _mm_movedup_pd(v); }
inline __m256d imag_parts(__m256d v) { return _mm256_permute_pd(v, 0xF); }
inline __m128d imag_parts(__m128d v) { return _mm_permute_pd(v, 0x3); }
// a b - c in the real slots and a b + c in the imaginary ones, or the reverse.
inline __m256d fma_sub_add(__m256d a, __m256d b, __m256d c) { return _mm256_fmaddsub_pd(a, b, c); }
inline __m128d fma_sub_add(__m128d a, __m128d b, __m128d c) { return _mm_fmaddsub_pd(a, b, c); }
inline __m256d fma_add_sub(__m256d a, __m256d b, __m256d c) { return _mm256_fmsubadd_pd(a, b, c); }
inline __m128d fma_add_sub(__m128d a, __m128d b, __m128d c) { return _mm_fmsubadd_pd(a, b, c); }
inline __m256d sub_add(__m256d a, __m256d b) { return _mm256_addsub_pd(a, b); }
inline __m128d sub_add(__m128d a, __m128d b) { return _mm_addsub_pd(a, b); }
inline __m256d xor_bits(__m256d a, __m256d b) { return _mm256_xor_pd(a, b); }
inline __m128d xor_bits(__m128d a, __m128d b) { return _mm_xor_pd(a, b); }
#if defined(VREK_PACKED_QUADS)
// Shuffles as vector builtins: GCC 12's 512-bit shuffle intrinsics pass an
// undefined vector that -Wmaybe-uninitialized reports wherever they inline.
inline __m512d swap_parts(__m512d v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6); }
inline __m512d real_parts(__m512d v) { return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6); }
inline __m512d imag_parts(__m512d v) { return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7); }
inline __m512d fma_sub_add(__m512d a, __m512d b, __m512d c) { return _mm512_fmaddsub_pd(a, b, c); }
inline __m512d fma_add_sub(__m512d a, __m512d b, __m512d c) { return _mm512_fmsubadd_pd(a, b, c); }
// No 512-bit add-subtract: the product by one is exact, so the fused form
// rounds once, as the add and the subtract do.
inline __m512d sub_add(__m512d a, __m512d b) { return _mm512_fmaddsub_pd(a, _mm512_set1_pd(1.0), b); }
inline __m512d xor_bits(__m512d a, __m512d b) { return _mm512_xor_pd(a, b); }
#endif

// -0.0 in the slots of one part (Imag: the imaginary ones), 0.0 elsewhere.
template <class V, bool Imag>
inline V sign_of_part() {
    V m{};
    for (int k = Imag ? 1 : 0; k < static_cast<int>(sizeof(V) / sizeof(double)); k += 2) m[k] = -0.0;
    return m;
}

template <class V>
inline Packed<V> operator+(const Packed<V>& a, const Packed<V>& b) {
    return {a.v + b.v};
}
template <class V>
inline Packed<V> operator-(const Packed<V>& a, const Packed<V>& b) {
    return {a.v - b.v};
}
template <class V>
inline Packed<V> scale(const Packed<V>& a, double s) {
    return {a.v * s};
}
template <class V>
inline Packed<V> zero_like(const Packed<V>&) {
    return {V{}};
}
// a * (Dir * i): (-i, r) or (i, -r), a sign flip after the swap.
template <int Dir, class V>
inline Packed<V> rot90(const Packed<V>& a) {
    return {xor_bits(swap_parts(a.v), sign_of_part<V, (Dir < 0)>())};
}
// a + rot90<Dir>(b): with s the swapped b, a + i b is a - s in the real
// slots and a + s in the imaginary ones, a - i b the reverse, which has no
// plain instruction and goes through a fused product with one (exact, so
// one rounding as in an add, and on the multiply ports, which the
// butterflies leave idler than the add ports).
template <int Dir, class V>
inline Packed<V> add_rot90(const Packed<V>& a, const Packed<V>& b) {
    const V s = swap_parts(b.v);
    if constexpr (Dir > 0)
        return {sub_add(a.v, s)};
    else
        return {fma_add_sub(a.v, V{} + 1.0, s)};
}
template <int Dir, class V>
inline Packed<V> sub_rot90(const Packed<V>& a, const Packed<V>& b) {
    return add_rot90<-Dir>(a, b);
}
// a * w (Dir > 0) or a * conj(w), w holding one twiddle per value.
template <int Dir, class V>
inline Packed<V> twiddle_pairs(const Packed<V>& a, V w) {
    const V cross = swap_parts(a.v) * imag_parts(w);
    if constexpr (Dir > 0)
        return {fma_sub_add(a.v, real_parts(w), cross)};
    else
        return {fma_add_sub(a.v, real_parts(w), cross)};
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

// The same accessors for any width Z, so that one pass body serves every
// width: consecutive values from p; p[0], p[stride], ...; and the
// twiddles of consecutive i (the first at w, w + block the next block of
// two in the layout of twiddle_index()).
template <class Z>
Z load_packed(const C* p);
template <class Z>
Z load_strided(const C* p, std::size_t stride);
template <class Z>
decltype(Z::v) load_twiddles(const C* w, std::size_t block);

template <>
inline Z1 load_packed<Z1>(const C* p) {
    return load1(p);
}
template <>
inline Z2 load_packed<Z2>(const C* p) {
    return load2(p);
}
template <>
inline Z1 load_strided<Z1>(const C* p, std::size_t) {
    return load1(p);
}
template <>
inline Z2 load_strided<Z2>(const C* p, std::size_t stride) {
    return load2(p, p + stride);
}
template <>
inline V2 load_twiddles<Z1>(const C* w, std::size_t) {
    return _mm_loadu_pd(dp(w));
}
template <>
inline V4 load_twiddles<Z2>(const C* w, std::size_t) {
    return _mm256_loadu_pd(dp(w));
}
inline void store_packed(C* p, const Z1& z) { store1(p, z); }
inline void store_packed(C* p, const Z2& z) { store2(p, z); }

// Values a register holds.
template <class Z>
inline constexpr int kValuesPer = static_cast<int>(sizeof(Z) / sizeof(C));

// A 2 x 2 block of values, x[m] holding row m, turned into its columns.
inline void transpose_block(Z2* x) {
    const __m256d lo = x[0].v, hi = x[1].v;
    x[0] = {_mm256_permute2f128_pd(lo, hi, 0x20)};
    x[1] = {_mm256_permute2f128_pd(lo, hi, 0x31)};
}

// Products with one twiddle w, the same in every value.
template <int Dir>
inline Z2 twiddle(const Z2& a, const C& w) {
    return twiddle_pairs<Dir>(a, _mm256_setr_pd(w.r, w.i, w.r, w.i));
}
template <int Dir>
inline Z1 twiddle(const Z1& a, const C& w) {
    return twiddle_pairs<Dir>(a, _mm_setr_pd(w.r, w.i));
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
