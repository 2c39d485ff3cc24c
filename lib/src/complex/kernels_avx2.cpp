// The AVX2/FMA kernels, chosen at run time on processors that have them.
// One transform runs on packed complex values (two consecutive elements in
// one register, four in the 512-bit registers of the wide build); batches
// run four transforms per register.  Everything this file instantiates
// lives in the inline namespace of its build (kernel_build.h), apart from
// the baseline code.  The build compiles this file alone with -mavx2 -mfma;
// without them (portable builds, other processors) it falls back to the
// baseline kernels.
#include <cstddef>

#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#include <immintrin.h>
#define VREK_ISA VREK_KERNEL_ISA
#include "kernel_catalog.h"
#include "packed_avx2.h"
#if defined(VREK_PACKED_QUADS)
#include "packed_avx512.h"
#endif
#include "pointwise.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// Last pass (ido == 1): no twiddles; the butterflies k, k+1, ... of one
// register have neighbouring outputs.
template <class Z, int Dir, class B>
VREK_ALWAYS_INLINE void last_butterflies(const B& bf, std::size_t k, std::size_t l1, const C* cc, C* ch) {
    constexpr int cap = radix_capacity<B>();
    const int R = radix_of(bf);
    Z x[cap];
    if constexpr (B::radix > 0 && B::radix % 4 == 0 && requires { load_transposed(x, cc, R); }) {
        for (int j = 0; j < R; j += 4) load_transposed(x + j, cc + j + R * k, R);
    } else {
        for (int j = 0; j < R; ++j) x[j] = load_strided<Z>(cc + j + R * k, R);
    }
    bf.template operator()<Dir>(x);
    for (int j = 0; j < R; ++j) store_packed(ch + k + l1 * j, x[j]);
}

#if defined(VREK_PACKED_QUADS)
// Quads pay while a pass's data stays in the second-level cache; beyond it
// they took longer than pairs (131072 and 262144 a sixteenth, where 65536
// took an eighth less time).
constexpr std::size_t kQuadsUpToBytes = std::size_t{1} << 20;

inline bool quads_pay(int radix, std::size_t ido, std::size_t l1) {
    return static_cast<std::size_t>(radix) * ido * l1 * sizeof(C) <= kQuadsUpToBytes;
}
#endif

template <int Dir, class B>
void pass_last(const B& bf, std::size_t l1, const C* cc, C* ch) {
    std::size_t k = 0;
#if defined(VREK_PACKED_QUADS)
    if (quads_pay(radix_of(bf), 1, l1))
        for (; k + 4 <= l1; k += 4) last_butterflies<Z4, Dir>(bf, k, l1, cc, ch);
#endif
    for (; k + 2 <= l1; k += 2) last_butterflies<Z2, Dir>(bf, k, l1, cc, ch);
    if (k < l1) last_butterflies<Z1, Dir>(bf, k, l1, cc, ch);
}

// Other passes: consecutive i in one register, so that the twiddles of
// each j load from one or two blocks of the pair layout; w points at the
// twiddle of (i, j = 1).
template <class Z, int Dir, class B>
VREK_ALWAYS_INLINE void inner_butterflies(const B& bf, std::size_t ido, std::size_t jump, const C* src, C* dst,
                                          const C* w) {
    constexpr int cap = radix_capacity<B>();
    const int R = radix_of(bf);
    const std::size_t block = 2 * static_cast<std::size_t>(R - 1);
    Z x[cap];
    for (int j = 0; j < R; ++j) x[j] = load_packed<Z>(src + ido * j);
    bf.template operator()<Dir>(x);
    store_packed(dst, x[0]);
    for (int j = 1; j < R; ++j)
        store_packed(dst + jump * j, twiddle_pairs<Dir>(x[j], load_twiddles<Z>(w + 2 * (j - 1), block)));
}

template <int Dir, class B>
void pass_inner(const B& bf, std::size_t ido, std::size_t l1, const C* cc, C* ch, const C* wa) {
    const int R = radix_of(bf);
    const std::size_t jump = ido * l1;
#if defined(VREK_PACKED_QUADS)
    const bool quads = quads_pay(R, ido, l1);
#endif
    for (std::size_t k = 0; k < l1; ++k) {
        const C* src = cc + ido * R * k;
        C* dst = ch + ido * k;
        std::size_t i = 0;
#if defined(VREK_PACKED_QUADS)
        if (quads)
            for (; i + 4 <= ido; i += 4)
                inner_butterflies<Z4, Dir>(bf, ido, jump, src + i, dst + i, wa + twiddle_index(i, 1, R));
#endif
        for (; i + 2 <= ido; i += 2)
            inner_butterflies<Z2, Dir>(bf, ido, jump, src + i, dst + i, wa + twiddle_index(i, 1, R));
        if (i < ido) inner_butterflies<Z1, Dir>(bf, ido, jump, src + i, dst + i, wa + twiddle_index(i, 1, R));
    }
}

template <int Dir, class B>
void single_pass(const PassJob& job) {
    const B bf = butterfly_for<B>(job);
    const C* in = static_cast<const C*>(job.in);
    C* out = static_cast<C*>(job.out);
    if (job.ido == 1)
        pass_last<Dir>(bf, job.l1, in, out);
    else
        pass_inner<Dir>(bf, job.ido, job.l1, in, out, job.wa);
}

// Four transforms: two 128-bit loads per pair of lanes, then a transpose
// into [r0 r1 r2 r3] and [i0 i1 i2 i3].
void gather4(const C* in, std::ptrdiff_t stride, std::ptrdiff_t dist, void* out, std::ptrdiff_t n) {
    auto* block = static_cast<cplx<V4>*>(out);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const C* p = in + j * stride;
        __m256d lo = load2(p, p + dist).v, hi = load2(p + 2 * dist, p + 3 * dist).v;
        __m256d re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), 0xD8);
        __m256d im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), 0xD8);
        block[j] = {re, im};
    }
}

void scatter4(const void* in, C* out, std::ptrdiff_t stride, std::ptrdiff_t dist, std::ptrdiff_t n) {
    const auto* block = static_cast<const cplx<V4>*>(in);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        __m256d re = _mm256_permute4x64_pd(block[j].r, 0xD8), im = _mm256_permute4x64_pd(block[j].i, 0xD8);
        __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
        C* p = out + j * stride;
        _mm_storeu_pd(dp(p), _mm256_castpd256_pd128(lo));
        _mm_storeu_pd(dp(p + dist), _mm256_extractf128_pd(lo, 1));
        _mm_storeu_pd(dp(p + 2 * dist), _mm256_castpd256_pd128(hi));
        _mm_storeu_pd(dp(p + 3 * dist), _mm256_extractf128_pd(hi, 1));
    }
}

#if defined(VREK_WIDE_LANES)
// Eight transforms: four values per 512-bit vector (one load where the
// transforms are neighbours), then two shuffles into real and imaginary
// parts.  Vector extensions, not intrinsics: the latter's undefined upper
// halves draw warnings from GCC.
typedef double V8u __attribute__((vector_size(64), aligned(8)));

inline V8 load4_at(const C* p, std::ptrdiff_t dist) {
    if (dist == 1) return *reinterpret_cast<const V8u*>(p);
    const V4 a = load2(p, p + dist).v, b = load2(p + 2 * dist, p + 3 * dist).v;
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

void gather8(const C* in, std::ptrdiff_t stride, std::ptrdiff_t dist, void* out, std::ptrdiff_t n) {
    auto* block = static_cast<cplx<V8>*>(out);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const C* p = in + j * stride;
        const V8 lo = load4_at(p, dist), hi = load4_at(p + 4 * dist, dist);
        block[j] = {__builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14),
                    __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15)};
    }
}

void scatter8(const void* in, C* out, std::ptrdiff_t stride, std::ptrdiff_t dist, std::ptrdiff_t n) {
    const auto* block = static_cast<const cplx<V8>*>(in);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const V8 re = block[j].r, im = block[j].i;
        const V8 lo = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
        const V8 hi = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
        C* p = out + j * stride;
        if (dist == 1) {
            *reinterpret_cast<V8u*>(p) = lo;
            *reinterpret_cast<V8u*>(p + 4) = hi;
            continue;
        }
        for (int l = 0; l < 4; ++l) {
            p[l * dist] = {lo[2 * l], lo[2 * l + 1]};
            p[(l + 4) * dist] = {hi[2 * l], hi[2 * l + 1]};
        }
    }
}
#endif

// Two products per register; a conjugated operand flips its imaginary signs.
template <bool CA, bool CB>
void mul_pairs(C* out, const C* a, const C* b, std::size_t n) {
    const __m256d flip = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        __m256d x = _mm256_loadu_pd(dp(a + k)), w = _mm256_loadu_pd(dp(b + k));
        if constexpr (CA) x = _mm256_xor_pd(x, flip);
        if constexpr (CB) w = _mm256_xor_pd(w, flip);
        store2(out + k, twiddle_pairs<1>(Z2{x}, w));
    }
    if (k < n) mul_arrays<CA, CB>(out + k, a + k, b + k, n - k);
}

void scale_pairs(C* x, double s, std::size_t n) {
    const __m256d f = _mm256_set1_pd(s);
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) _mm256_storeu_pd(dp(x + k), _mm256_mul_pd(_mm256_loadu_pd(dp(x + k)), f));
    if (k < n) scale_array(x + k, s, n - k);
}

}  // namespace VREK_ISA

PassKernels VREK_KERNEL_ENTRY(pass_kernels)(int radix) { return kernel_catalog(radix); }

PointwiseOps VREK_KERNEL_ENTRY(pointwise_ops)() {
    return {{{mul_pairs<false, false>, mul_pairs<false, true>}, {mul_pairs<true, false>, mul_pairs<true, true>}},
            scale_pairs};
}

LaneMoves VREK_KERNEL_ENTRY(lane_moves)() {
#if defined(VREK_WIDE_LANES)
    return {gather_lanes<V2>, gather4, gather8, scatter_lanes<V2>, scatter4, scatter8};
#else
    return {gather_lanes<V2>, gather4, nullptr, scatter_lanes<V2>, scatter4, nullptr};
#endif
}

bool VREK_KERNEL_ENTRY(kernels_built)() { return true; }

}  // namespace vrk::cx

#else

#include "kernel_table.h"
#include "pointwise.h"

namespace vrk::cx {
PassKernels VREK_KERNEL_ENTRY(pass_kernels)(int radix) { return base_pass_kernels(radix); }
LaneMoves VREK_KERNEL_ENTRY(lane_moves)() { return base_lane_moves(); }
PointwiseOps VREK_KERNEL_ENTRY(pointwise_ops)() { return base_pointwise_ops(); }
bool VREK_KERNEL_ENTRY(kernels_built)() { return false; }
}  // namespace vrk::cx

#endif
