// The AVX2/FMA line kernels (line_kernels.h).  A line of n = 8 L reals is
// m = 4 L complex values z[j] = (x[2j], x[2j+1]); their transform runs as
// in two_pass.h: the four quarters z[4j + s], one per vector lane, through
// L-point transforms, then a radix-4 step over the quarters.
// Forward, that last step runs on two sets of four frequencies at a time,
// k = 4h+1 .. 4h+4 and their mirrors L-4h-1 .. L-4h-4, so that lane l of
// the one set and lane l of the other give Z[K] and Z[m-K] in the same
// lane, and the split of those pairs follows in registers.  The four
// frequencies 0, L, 2L and 3L that no set holds come from row 0.
// Backward, the first pass loads Z[K] computed from the spectrum at K and
// m - K, read straight from the caller's array, and the last step stores
// z as two_pass.h does.  Short lines (line_kernels.h) take the half
// length's codelet and the split after it.  With AVX-512, lines of 1024
// reals take the eighths form of eighth_line.h instead.
#include <cstddef>

#include "line_kernels.h"

#include <vrek/vrek.h>

#include "complex/kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include <immintrin.h>

#include "complex/packed_avx2.h"
#include "complex/packed_codelet.h"
#include "complex/quarter_lanes_avx2.h"
#include "complex/two_pass.h"
#include "line_sections.h"
#include "split.h"
#include "split_line.h"
#include "split_pairs_avx2.h"
#if defined(__AVX512F__)
#include "eighth_line.h"
#endif

namespace vrk::real {

namespace {

using cx::codelet_root;
using cx::Root;
using cx::Q4;

// The last radix-4 step for four frequencies k_l, lane l from the rows
// y[l] of k_l: x[q] = Z[k_l + L q].  The rows hold the quarters in lane
// order 0, 2, 1, 3 (Unpacked, as loading interleaved values leaves them)
// or 0, 1, 2, 3; w[s - 1] holds w_m^(s k_l) = exp(+2 pi i s k_l / m).
template <int Dir, bool Unpacked>
VREK_ALWAYS_INLINE void last_radix4(const Q4& y0, const Q4& y1, const Q4& y2, const Q4& y3, const double (*wr)[4],
                                    const double (*wi)[4], Q4* x) {
    __m256d re[4], im[4];
    cx::transpose_lanes4(y0.r, y1.r, y2.r, y3.r, re);
    cx::transpose_lanes4(y0.i, y1.i, y2.i, y3.i, im);
    constexpr int s1 = Unpacked ? 2 : 1, s2 = Unpacked ? 1 : 2;
    x[0] = {re[0], im[0]};
    x[1] = cx::twiddle_lanes<Dir>({re[s1], im[s1]}, wr[0], wi[0]);
    x[2] = cx::twiddle_lanes<Dir>({re[s2], im[s2]}, wr[1], wi[1]);
    x[3] = cx::twiddle_lanes<Dir>({re[3], im[3]}, wr[2], wi[2]);
    cx::dft4<Dir>(x[0], x[1], x[2], x[3]);
}

inline Soa soa(const Q4& z) { return {z.r, z.i}; }

// Frequencies 0, L, 2L and 3L of the half-length transform come from row 0
// (frequency 0 of every quarter) through a radix-4 step without twiddles.
// As pairs (0, 0), (L, 3L), (2L, 2L) and (3L, L) they split like the rest.
template <int L, int Dir>
VREK_ALWAYS_INLINE void forward_multiples_of_quarter(const Q4& row0, double* dst) {
    constexpr int m = 4 * L, n = 2 * m;
    alignas(32) double yr[4], yi[4];
    _mm256_store_pd(yr, row0.r);
    _mm256_store_pd(yi, row0.i);
    cx::C y[4] = {{yr[0], yi[0]}, {yr[2], yi[2]}, {yr[1], yi[1]}, {yr[3], yi[3]}};
    cx::dft4<Dir>(y[0], y[1], y[2], y[3]);
    const Soa a = {_mm256_setr_pd(y[0].r, y[1].r, y[2].r, y[3].r), _mm256_setr_pd(y[0].i, y[1].i, y[2].i, y[3].i)};
    const Soa b = {_mm256_setr_pd(y[0].r, y[3].r, y[2].r, y[1].r), _mm256_setr_pd(y[0].i, y[3].i, y[2].i, y[1].i)};
    constexpr const LineForwardRoots<4, L, Dir>& w = kLineForwardRoots<4, L, Dir>;
    Soa lo, hi;
    split_pairs(a, b, _mm256_load_pd(w.er), _mm256_load_pd(w.ei), lo, hi);
    alignas(32) double re[4], im[4], top[4];
    _mm256_store_pd(re, lo.re);
    _mm256_store_pd(im, lo.im);
    _mm256_store_pd(top, hi.re);
    dst[0] = re[0];
    dst[m] = top[0];
    for (int q = 1; q < 4; ++q) {
        dst[L * q] = re[q];
        dst[n - L * q] = im[q];
    }
}

template <int L, int Dir>
void forward_line(const double* src, double* dst) {
    constexpr int m = 4 * L, n = 2 * m;
    alignas(32) Q4 rows[L];
    section_transforms<4, L, Dir>([&](int j) VREK_INLINE_LAMBDA { return cx::load_unpacked(src + 8 * j); }, rows);
    constexpr const LineForwardRoots<4, L, Dir>& w = kLineForwardRoots<4, L, Dir>;
    for (int h = 0; h < L / 8; ++h) {
        const int k0 = 4 * h + 1, top = L - 4 * h - 1;
        Q4 lo[4], hi[4];
        last_radix4<Dir, true>(rows[row_of<4, L>(k0)], rows[row_of<4, L>(k0 + 1)], rows[row_of<4, L>(k0 + 2)],
                               rows[row_of<4, L>(k0 + 3)], w.qr[h][0], w.qi[h][0], lo);
        last_radix4<Dir, true>(rows[row_of<4, L>(top)], rows[row_of<4, L>(top - 1)], rows[row_of<4, L>(top - 2)],
                               rows[row_of<4, L>(top - 3)], w.qr[h][1], w.qi[h][1], hi);
        // Lane l of lo[q] is Z[K], K = k0 + l + L q; lane l of hi[3 - q] is Z[m - K].
        for (int q = 0; q < 4; ++q) {
            Soa x, y;
            split_pairs(soa(lo[q]), soa(hi[3 - q]), _mm256_load_pd(w.sr[h][q]), _mm256_load_pd(w.si[h][q]), x, y);
            const int k = k0 + L * q;
            _mm256_storeu_pd(dst + k, x.re);
            _mm256_storeu_pd(dst + n - k - 3, reversed(x.im));
            _mm256_storeu_pd(dst + m - k - 3, reversed(y.re));
            _mm256_storeu_pd(dst + m + k, y.im);
        }
    }
    forward_multiples_of_quarter<L, Dir>(rows[0], dst);
}

// Z[K] for K = 4j .. 4j+3 from X[K] = (p[K], p[n-K]) and X[m-K] =
// (p[m-K], p[m+K]).  X[0] and X[m] are real: at j = 0 their imaginary
// lanes are zero, and p[n] lies beyond the line.
template <int L, int Dir>
VREK_ALWAYS_INLINE Q4 joined(const double* p, int j) {
    constexpr int m = 4 * L, n = 2 * m;
    Soa a, c;
    a.re = _mm256_loadu_pd(p + 4 * j);
    c.re = reversed(_mm256_loadu_pd(p + m - 4 * j - 3));
    c.im = _mm256_loadu_pd(p + m + 4 * j);
    if (j == 0) {
        const __m256d zero = _mm256_setzero_pd();
        a.im = _mm256_blend_pd(_mm256_permute4x64_pd(_mm256_loadu_pd(p + n - 4), 0x6C), zero, 1);
        c.im = _mm256_blend_pd(c.im, zero, 1);
    } else {
        a.im = reversed(_mm256_loadu_pd(p + n - 4 * j - 3));
    }
    constexpr const LineBackwardRoots<4, L, Dir>& w = kLineBackwardRoots<4, L, Dir>;
    const Soa z = join_one(a, c, _mm256_load_pd(w.jr[j]), _mm256_load_pd(w.ji[j]));
    return {z.re, z.im};
}

template <int L, int Dir>
void backward_line(const double* src, double* dst) {
    alignas(32) Q4 rows[L];
    section_transforms<4, L, Dir>([&](int j) VREK_INLINE_LAMBDA { return joined<L, Dir>(src, j); }, rows);
    constexpr const LineBackwardRoots<4, L, Dir>& w = kLineBackwardRoots<4, L, Dir>;
    for (int g = 0; g < L / 4; ++g) {
        const int k = 4 * g;
        Q4 x[4];
        last_radix4<Dir, false>(rows[row_of<4, L>(k)], rows[row_of<4, L>(k + 2)], rows[row_of<4, L>(k + 1)],
                                rows[row_of<4, L>(k + 3)], w.qr[g], w.qi[g], x);
        for (int q = 0; q < 4; ++q) cx::store_unpacked(dst + 2 * (k + L * q), x[q]);
    }
}

// Short lines: the half length's codelet and the split after it, since a
// lane per quarter would leave most lanes idle.
template <int M, int Dir>
struct HalfLengthRoots {
    cx::C w[M / 2 + 1];
    constexpr HalfLengthRoots() : w{} {
        for (int k = 0; k <= M / 2; ++k) {
            const Root r = codelet_root(static_cast<long long>(Dir) * k, 2 * M);
            w[k] = {r.r, r.i};
        }
    }
};
template <int M, int Dir>
inline constexpr HalfLengthRoots<M, Dir> kHalfLengthRoots{};

// The same roots as the vector split bodies of split.h take them.
template <int M>
inline constexpr int kSplitBlocks = M > kMaxScalarHalf ? static_cast<int>(split_blocks(M)) : 0;
template <int M, int Dir>
struct SplitBlockRoots {
    double t[8 * (kSplitBlocks<M> > 0 ? kSplitBlocks<M> : 1)];
    constexpr SplitBlockRoots() : t{} {
        if constexpr (kSplitBlocks<M> > 0) arrange_split_twiddles(kHalfLengthRoots<M, Dir>.w, M, t);
    }
};
template <int M, int Dir>
inline constexpr SplitBlockRoots<M, Dir> kSplitBlockRoots{};

// The half-length transform of in to out: the complex codelet's packed
// form where M is a multiple of four; else one complex value a 128-bit
// register, and below 7 points scalar code, which measured faster: there
// the loads of whole values wait longest on the join's scalar stores.
template <int M, int Dir>
VREK_ALWAYS_INLINE void half_transform(const cx::C* in, cx::C* out) {
    if constexpr (M % 4 == 0 && M > kMaxScalarHalf) {
        cx::dft_packed<M, Dir, cx::PackedValues<M>>(in, out);
    } else if constexpr (M >= 7) {
        cx::Z1 x[M];
        cx::static_for<M>([&](auto j) VREK_INLINE_LAMBDA { x[j] = cx::load1(in + j); });
        cx::dft<M, Dir>(x);
        cx::static_for<M>([&](auto j) VREK_INLINE_LAMBDA { cx::store1(out + j, x[j]); });
    } else {
        cx::C x[M];
        cx::static_for<M>([&](auto j) VREK_INLINE_LAMBDA { x[j] = {in[j].r, in[j].i}; });
        cx::dft<M, Dir>(x);
        cx::static_for<M>([&](auto j) VREK_INLINE_LAMBDA {
            out[j].r = x[j].r;
            out[j].i = x[j].i;
        });
    }
}

// The split in blocks of four where they fit, the rest in scalar code.
template <int M, int Dir>
void short_forward_line(const double* src, double* dst) {
    alignas(64) cx::C z[M];
    half_transform<M, Dir>(reinterpret_cast<const cx::C*>(src), z);
    i64 first = 1;
    if constexpr (kSplitBlocks<M> > 0)
        first = split_forward_halfcomplex_avx2(reinterpret_cast<const vrek_complex*>(z), kSplitBlockRoots<M, Dir>.t, M,
                                               dst);
    split_line(z, kHalfLengthRoots<M, Dir>.w, first, M, Dir, HalfComplexSink{dst, 1, 0, 2 * M});
}

template <int M, int Dir>
void short_backward_line(const double* src, double* dst) {
    alignas(64) cx::C z[M];
    i64 first = 1;
    if constexpr (kSplitBlocks<M> > 0)
        first = join_backward_halfcomplex_avx2(src, kSplitBlockRoots<M, Dir>.t, M, reinterpret_cast<vrek_complex*>(z));
    join_line(HalfComplexSource{src, 1, 0, 2 * M}, kHalfLengthRoots<M, Dir>.w, first, M, Dir, z);
    half_transform<M, Dir>(z, reinterpret_cast<cx::C*>(dst));
}

template <int M>
LineFn short_kernel_of(int dir) {
    return dir == VREK_FORWARD ? short_forward_line<M, VREK_FORWARD> : short_backward_line<M, VREK_BACKWARD>;
}

// The short kernels of n = 2 M: every M = 2 .. 16, and the multiples of
// four with a codelet up to kMaxShortHalf.
template <int M>
inline constexpr bool kHasShortKernel = M >= 2 && (M <= 16 || cx::has_codelet(M));
LineFn short_kernel(std::int64_t n, int dir) {
    LineFn f = nullptr;
    cx::static_for<kMaxShortHalf + 1>([&](auto half) VREK_INLINE_LAMBDA {
        if constexpr (kHasShortKernel<half>)
            if (n == 2 * half) f = short_kernel_of<half>(dir);
    });
    return f;
}

template <int L>
LineKernel kernel_of(int dir) {
    return {dir == VREK_FORWARD ? forward_line<L, VREK_FORWARD> : backward_line<L, VREK_BACKWARD>, "quarters"};
}

#if defined(__AVX512F__)
template <int L>
LineKernel eighths_kernel_of(int dir) {
    return {dir == VREK_FORWARD ? eighths_forward_line<L, VREK_FORWARD> : eighths_backward_line<L, VREK_BACKWARD>,
            "eighths"};
}

// The eighths' lengths.  Of 256 to 4096 reals, each taking a quarter to two
// fifths less time than the quarters, only 1024 kept their rms error against
// a long-double reference: the others lost 2 to 4 percent, as the complex
// eighths do.  8192, whose rows leave the first-level cache, ran slower than
// its plan without a line kernel.
LineKernel eighths_kernel(std::int64_t n, int dir) {
    return n == 1024 ? eighths_kernel_of<64>(dir) : LineKernel{};
}
#endif

}  // namespace

LineKernel VREK_KERNEL_ENTRY(line_kernel)(std::int64_t n, int dir) {
#if defined(__AVX512F__)
    if (const LineKernel k = eighths_kernel(n, dir); k.fn) return k;
#endif
    switch (n) {
        case 64: return kernel_of<8>(dir);
        case 128: return kernel_of<16>(dir);
        case 256: return kernel_of<32>(dir);
        case 512: return kernel_of<64>(dir);
        case 1024: return kernel_of<128>(dir);
        case 2048: return kernel_of<256>(dir);
        case 4096: return kernel_of<512>(dir);
        default: break;
    }
    if (n <= 2 * kMaxShortHalf)
        if (const LineFn f = short_kernel(n, dir)) return {f, "short", false};
    return {};
}

}  // namespace vrk::real

#else

namespace vrk::real {
LineKernel VREK_KERNEL_ENTRY(line_kernel)(std::int64_t, int) { return {}; }
}  // namespace vrk::real

#endif
