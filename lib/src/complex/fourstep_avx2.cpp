// The large-transform loops compiled for AVX2/FMA, chosen at run time, and
// again in the AVX-512 build (kernel_build.h), which also runs them on
// blocks of eight columns in 512-bit vectors.  Each loop is one template
// over the lane type: the two forms differ only in how many columns a
// vector holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include <immintrin.h>

#include "fourstep_kernels.h"
#include "fourstep_prefetch.h"

namespace vrk::cx {
inline namespace VREK_ISA {

namespace {

// The cache lines of one row of a group, b blocks wide.
template <class V>
void prefetch_row(const C* p, std::ptrdiff_t col_stride, int b) {
    constexpr int lanes = Lanes<V>::count;
    if (col_stride == 1) {
        prefetch_run(p, lanes * b);
    } else {
        for (int e = 0; e < lanes * b; ++e) prefetch_line(p + e * col_stride);
    }
}

// The vector of half the width: two of it make one V.
template <class V>
struct HalfOf;
template <>
struct HalfOf<V4> {
    using type = V2;
};
template <>
struct HalfOf<V8> {
    using type = V4;
};
template <class V>
using Half = typename HalfOf<V>::type;

// Lane moves as index lists of the compiler's shuffles, one list for every
// width: a (lanes n) and b side by side are lanes 0 .. 2n - 1.
template <class V, std::size_t... I>
VREK_ALWAYS_INLINE V concat(const Half<V>& a, const Half<V>& b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, I...);
}
// Lanes From .. From + count - 1 of v, count the length of the list.
template <std::size_t From, class V, std::size_t... I>
VREK_ALWAYS_INLINE auto lanes_at(const V& v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (From + I)...);
}
// The real parts (even lanes) and the imaginary parts (odd lanes) of two
// vectors of interleaved values.
template <class V, std::size_t... I>
VREK_ALWAYS_INLINE cplx<V> deinterleave(const V& lo, const V& hi, std::index_sequence<I...>) {
    return {__builtin_shufflevector(lo, hi, (2 * I)...), __builtin_shufflevector(lo, hi, (2 * I + 1)...)};
}
// Its inverse: values From / 2 .. From / 2 + n / 2 - 1 of v, interleaved.
template <std::size_t From, class V, std::size_t... I>
VREK_ALWAYS_INLINE V interleave(const cplx<V>& v, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    return __builtin_shufflevector(v.r, v.i, ((I % 2) * n + From / 2 + I / 2)...);
}
template <class V>
using Seq = std::make_index_sequence<Lanes<V>::count>;

// Lanes / 2 values, s apart at p, interleaved (re im re im ...) in one V.
template <class V>
VREK_ALWAYS_INLINE V load_values(const C* p, std::ptrdiff_t s) {
    V v;
    if constexpr (Lanes<V>::count == 2) {
        std::memcpy(&v, p, sizeof v);
    } else if (s == 1) {
        std::memcpy(&v, p, sizeof v);
    } else {
        using H = Half<V>;
        v = concat<V>(load_values<H>(p, s), load_values<H>(p + Lanes<H>::count / 2 * s, s), Seq<V>{});
    }
    return v;
}

template <class V>
VREK_ALWAYS_INLINE void store_values(C* p, std::ptrdiff_t s, const V& v) {
    if constexpr (Lanes<V>::count == 2) {
        std::memcpy(p, &v, sizeof v);
    } else if (s == 1) {
        std::memcpy(p, &v, sizeof v);
    } else {
        using H = Half<V>;
        constexpr std::size_t n = Lanes<H>::count;
        store_values<H>(p, s, lanes_at<0>(v, std::make_index_sequence<n>{}));
        store_values<H>(p + n / 2 * s, s, lanes_at<n>(v, std::make_index_sequence<n>{}));
    }
}

// The lanes of one block's element: columns lanes c .. lanes c + lanes - 1
// of one row, s apart.
template <class V>
VREK_ALWAYS_INLINE cplx<V> load_block(const C* p, std::ptrdiff_t s) {
    constexpr int half = Lanes<V>::count / 2;
    return deinterleave(load_values<V>(p, s), load_values<V>(p + half * s, s), std::make_index_sequence<2 * half>{});
}

// a * b - c, rounded once.
inline V4 fms(V4 a, V4 b, V4 c) { return _mm256_fmsub_pd(a, b, c); }
#if defined(VREK_WIDE_LANES)
inline V8 fms(V8 a, V8 b, V8 c) { return _mm512_fmsub_pd(a, b, c); }
#endif

inline void stream(double* p, V2 v) { _mm_stream_pd(p, v); }
inline void stream(double* p, V4 v) { _mm256_stream_pd(p, v); }
#if defined(VREK_WIDE_LANES)
inline void stream(double* p, V8 v) { _mm512_stream_pd(p, v); }
#endif

// How the stores of a loop go out: plainly, streamed a vector at a time
// (the destination aligned to vectors), or streamed in 16-byte pieces.
enum class Stores { plain, streamed, streamed_pairs };

template <class V>
Stores stores_for(bool wanted, const C* dst, std::ptrdiff_t row_dist, std::ptrdiff_t col_stride) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(dst) | static_cast<std::uintptr_t>(row_dist) * sizeof(C);
    if (!wanted || col_stride != 1 || (at & 15) != 0) return Stores::plain;
    return (at & (sizeof(V) - 1)) == 0 ? Stores::streamed : Stores::streamed_pairs;
}

// Lanes / 2 values of v at p, s apart.
template <class V>
VREK_ALWAYS_INLINE void put_values(C* p, std::ptrdiff_t s, const V& v, Stores how) {
    if (how == Stores::streamed) {
        stream(reinterpret_cast<double*>(p), v);
    } else if (how == Stores::streamed_pairs) {
        for (int e = 0; e < Lanes<V>::count / 2; ++e) stream(reinterpret_cast<double*>(p + e), V2{v[2 * e], v[2 * e + 1]});
    } else {
        store_values(p, s, v);
    }
}

template <class V>
void gather_group_simd(const C* data, std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, int b,
                       std::ptrdiff_t rows, cplx<V>* blocks, std::ptrdiff_t block_dist, std::ptrdiff_t ahead) {
    constexpr int lanes = Lanes<V>::count;
    for (std::ptrdiff_t j = 0; j < rows; ++j) {
        const C* row = data + j * row_stride;
        if (ahead > 0 && j + ahead < rows) prefetch_row<V>(row + ahead * row_stride, col_stride, b);
        for (int c = 0; c < b; ++c) blocks[c * block_dist + j] = load_block<V>(row + lanes * c * col_stride, col_stride);
    }
}

template <class V>
void scatter_group_simd(const cplx<V>* blocks, std::ptrdiff_t block_dist, int b, std::ptrdiff_t rows, C* data,
                        std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, bool stream_ok, const C* next,
                        int next_b) {
    constexpr int lanes = Lanes<V>::count;
    const Stores how = stores_for<V>(stream_ok, data, row_stride, col_stride);
    for (std::ptrdiff_t j = 0; j < rows; ++j) {
        C* row = data + j * row_stride;
        if (next) prefetch_row<V>(next + j * row_stride, col_stride, next_b);
        for (int c = 0; c < b; ++c) {
            const cplx<V>& v = blocks[c * block_dist + j];
            C* p = row + lanes * c * col_stride;
            put_values(p, col_stride, interleave<0>(v, Seq<V>{}), how);
            put_values(p + lanes / 2 * col_stride, col_stride, interleave<lanes>(v, Seq<V>{}), how);
        }
    }
    if (how != Stores::plain) _mm_sfence();
}

// The transpose of the square matrix of rows a[0 .. n - 1] (n lanes): bit
// b of the row and the column index trade places at stage b, by shuffles
// of row pairs, log2 n stages of n shuffles.
template <std::size_t B, class V, std::size_t... I>
VREK_ALWAYS_INLINE void swap_bit(V& a, V& b, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    const V lo = __builtin_shufflevector(a, b, ((I / B) % 2 ? n + I - B : I)...);
    const V hi = __builtin_shufflevector(a, b, ((I / B) % 2 ? n + I : I + B)...);
    a = lo;
    b = hi;
}
template <class V, std::size_t B = 1>
VREK_ALWAYS_INLINE void transpose(V* a) {
    constexpr std::size_t n = Lanes<V>::count;
    if constexpr (B < n) {
        for (std::size_t i = 0; i < n; ++i)
            if ((i / B) % 2 == 0) swap_bit<B>(a[i], a[i + B], Seq<V>{});
        transpose<V, 2 * B>(a);
    }
}

// (re im) of the even lanes (Odd = 0) or of the odd lanes, one pair per
// 128 bits: pair q is lane 2 q + Odd.
template <std::size_t Odd, class V, std::size_t... I>
VREK_ALWAYS_INLINE V lane_pairs(const cplx<V>& v, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    return __builtin_shufflevector(v.r, v.i, ((I % 2) * n + I / 2 * 2 + Odd)...);
}

// f(q) for the constants q = 0 .. N - 1.
template <class F, std::size_t... Q>
VREK_ALWAYS_INLINE void each_constant(const F& f, std::index_sequence<Q...>) {
    (f(std::integral_constant<std::size_t, Q>{}), ...);
}
template <std::size_t N, class F>
VREK_ALWAYS_INLINE void each_constant(const F& f) {
    each_constant(f, std::make_index_sequence<N>{});
}

// Elements of a row that twiddle_rows() stores at once: eight lanes
// transpose four elements into a line of each row; four lanes store each
// element alone (two at a time through a transpose took 2^22 a twentieth
// longer with AVX2).
template <class V>
inline constexpr int kRowRun = Lanes<V>::count == 8 ? 4 : 1;

// Streaming the rows of A saves reading each line before it is written
// over, for an A that leaves the cache before pass 2 reads it anyway.  The
// rows asked for ahead go one every `every` elements, evenly over the loop.
// A whole line a store, as eight lanes write, streams in one go where the
// rows lie on lines.
template <class V>
void twiddle_rows_simd(const cplx<V>* block, const cplx<V>* near, const cplx<V>* far, int qbits,
                       std::ptrdiff_t count, C* dst, std::ptrdiff_t row_dist, std::ptrdiff_t col_stride, bool stream_ok,
                       const RowsAhead& ahead) {
    constexpr int lanes = Lanes<V>::count, per = kRowRun<V>;
    const Stores how = stores_for<std::conditional_t<(per > 1), V, V2>>(stream_ok, dst, row_dist, col_stride);
    const std::ptrdiff_t mask = (std::ptrdiff_t{1} << qbits) - 1;
    const std::ptrdiff_t wanted = ahead.data ? ahead.last - ahead.first : 0;
    const std::ptrdiff_t every = wanted > 0 ? std::max<std::ptrdiff_t>(count / wanted, 1) : count + 1;
    std::ptrdiff_t next = ahead.first, due = 0;
    auto twiddled = [&](std::ptrdiff_t k) { return mul_data(block[k], mul_data(near[k & mask], far[k >> qbits])); };
    std::ptrdiff_t k = 0;
    for (; k + per <= count; k += per) {
        if (k >= due && next < ahead.last) {
            prefetch_row<V>(ahead.data + next * ahead.row_stride, ahead.col_stride, ahead.b);
            ++next;
            due += every;
        }
        if constexpr (per > 1) {
            V t[lanes];
            for (int e = 0; e < per; ++e) {
                const cplx<V> v = twiddled(k + e);
                t[2 * e] = v.r;
                t[2 * e + 1] = v.i;
            }
            transpose(t);  // t[l]: elements k .. k + per - 1 of row l, interleaved
            for (int l = 0; l < lanes; ++l) put_values(dst + l * row_dist + k * col_stride, col_stride, t[l], how);
        } else {
            const cplx<V> v = twiddled(k);
            const V even = lane_pairs<0>(v, Seq<V>{}), odd = lane_pairs<1>(v, Seq<V>{});
            C* p = dst + k * col_stride;
            each_constant<lanes / 2>([&](auto q) VREK_INLINE_LAMBDA {
                put_values(p + 2 * q * row_dist, 1, lanes_at<2 * q>(even, std::make_index_sequence<2>{}), how);
                put_values(p + (2 * q + 1) * row_dist, 1, lanes_at<2 * q>(odd, std::make_index_sequence<2>{}), how);
            });
        }
    }
    for (; k < count; ++k) {
        const cplx<V> v = twiddled(k);
        for (int l = 0; l < lanes; ++l) dst[l * row_dist + k * col_stride] = {v.r[l], v.i[l]};
    }
    if (how != Stores::plain) _mm_sfence();
}

// Table entries side by side: lane l of each field from entry l.
template <class V>
struct RootsDD {
    V re, im, re_lo, im_lo;
};

inline RootsDD<V4> load_roots(const RootDD* t, const long long* i) {
    static_assert(sizeof(RootDD) == 4 * sizeof(double));
    const __m256d a = _mm256_loadu_pd(&t[i[0]].re), b = _mm256_loadu_pd(&t[i[1]].re);
    const __m256d c = _mm256_loadu_pd(&t[i[2]].re), d = _mm256_loadu_pd(&t[i[3]].re);
    const __m256d ab_lo = _mm256_unpacklo_pd(a, b), ab_hi = _mm256_unpackhi_pd(a, b);  // a0 b0 a2 b2, a1 b1 a3 b3
    const __m256d cd_lo = _mm256_unpacklo_pd(c, d), cd_hi = _mm256_unpackhi_pd(c, d);
    return {_mm256_permute2f128_pd(ab_lo, cd_lo, 0x20), _mm256_permute2f128_pd(ab_hi, cd_hi, 0x20),
            _mm256_permute2f128_pd(ab_lo, cd_lo, 0x31), _mm256_permute2f128_pd(ab_hi, cd_hi, 0x31)};
}

template <class V>
VREK_ALWAYS_INLINE RootsDD<V> load_roots_of(const RootDD* t, const long long* i) {
    if constexpr (Lanes<V>::count == 4) {
        return load_roots(t, i);
    } else {
        const RootsDD<V4> a = load_roots(t, i), b = load_roots(t, i + 4);
        return {concat<V>(a.re, b.re, Seq<V>{}), concat<V>(a.im, b.im, Seq<V>{}),
                concat<V>(a.re_lo, b.re_lo, Seq<V>{}), concat<V>(a.im_lo, b.im_lo, Seq<V>{})};
    }
}

// mul_dd<true> on the lanes, operation for operation.
template <class V>
inline cplx<V> mul_dd_lanes(const RootsDD<V>& a, const RootsDD<V>& b, V dir) {
    const V p1 = a.re * b.re, e1 = fms(a.re, b.re, p1);
    const V p2 = a.im * b.im, e2 = fms(a.im, b.im, p2);
    const V p3 = a.re * b.im, e3 = fms(a.re, b.im, p3);
    const V p4 = a.im * b.re, e4 = fms(a.im, b.re, p4);
    const V s = p1 - p2, bs = s - p1, es = (p1 - (s - bs)) + (-p2 - bs);
    const V t = p3 + p4, bt = t - p3, et = (p3 - (t - bt)) + (p4 - bt);
    const V cr = a.re * b.re_lo + a.re_lo * b.re - a.im * b.im_lo - a.im_lo * b.im;
    const V ci = a.re * b.im_lo + a.re_lo * b.im + a.im * b.re_lo + a.im_lo * b.re;
    return {s + (es + (e1 - e2) + cr), (t + (et + (e3 + e4) + ci)) * dir};
}

// group_twiddles<true> with the columns in the lanes of one vector instead
// of one at a time through memory.
template <class V>
void group_twiddles_simd(const GroupTwiddles<V>& g) {
    constexpr int lanes = Lanes<V>::count;
    const SplitRoots& r = *g.roots;
    const long long mask = (1LL << r.sbits) - 1;
    V dir;
    for (int l = 0; l < lanes; ++l) dir[l] = static_cast<double>(g.dir);
    auto root = [&](long long k) {
        long long hi[lanes], lo[lanes];
        for (int l = 0; l < lanes; ++l) {
            const long long e = (g.j0 + l) * k;
            hi[l] = e >> r.sbits;
            lo[l] = e & mask;
        }
        return mul_dd_lanes(load_roots_of<V>(r.hi, hi), load_roots_of<V>(r.lo, lo), dir);
    };
    const long long near_count = 1LL << g.qbits;
    for (long long kl = 0; kl < near_count; ++kl) g.near[kl] = root(kl);
    for (long long kh = 0; kh < g.far_count; ++kh) g.far[kh] = root(kh << g.qbits);
}

template <class V>
FourStepKernels<V> simd_kernels() {
    return {group_twiddles_simd<V>, twiddle_rows_simd<V>, gather_group_simd<V>, scatter_group_simd<V>};
}

}  // namespace

}  // namespace VREK_ISA

FourStepKernels<V4> VREK_KERNEL_ENTRY(fourstep_kernels)() { return simd_kernels<V4>(); }

#if defined(VREK_WIDE_KERNELS)
FourStepKernels<V8> avx512vl_fourstep_kernels8() {
#if defined(VREK_WIDE_LANES)
    return simd_kernels<V8>();
#else
    return {};
#endif
}
#endif

}  // namespace vrk::cx

#else

#include "fourstep_kernels.h"

namespace vrk::cx {
FourStepKernels<V4> VREK_KERNEL_ENTRY(fourstep_kernels)() { return base_fourstep_kernels(); }
#if defined(VREK_WIDE_KERNELS)
FourStepKernels<V8> avx512vl_fourstep_kernels8() { return {}; }
#endif
}  // namespace vrk::cx

#endif
