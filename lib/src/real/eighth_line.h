// The eighths form of the line kernels (line_kernels_avx2.cpp), for
// 512-bit vectors: a line of n = 16 L reals is m = 8 L complex values
// z[j] = (x[2j], x[2j+1]), whose eighths z[8j + s] run their L-point
// transforms in the eight lanes of cplx<V8> as two codelet passes, then a
// radix-8 step with 8x8 lane transposes (eighth_lanes.h).  Forward, that
// step runs on a set of eight frequencies k = 8h+1 .. 8h+8 and on their
// mirrors L-8h-1 .. L-8h-8 at a time, so that Z[K] and Z[m-K] meet in one
// lane and the split follows in registers; the eight frequencies 0, L, ..,
// 7L come from row 0.  Backward, the first pass loads Z[K] joined from the
// caller's spectrum at K and m - K, and the radix-8 step stores z.
// The body holds for every L from 16 on that has a split below;
// line_kernels_avx2.cpp says which lengths take it.  Included by the
// AVX-512 build of that file only.
#pragma once

#include "complex/eighth_lanes.h"
#include "complex/two_pass.h"
#include "line_sections.h"
#include "split_pairs_avx2.h"

namespace vrk::real {
inline namespace VREK_ISA {

using cx::Z8;
using Soa8 = SoaOf<cx::V8>;

// The radix-8 step for eight frequencies k_l, lane l from the row of k_l,
// rows[at[l]]: x[q] = Z[k_l + L q].  The rows hold the eighths in
// kEighthLaneOrder (Unpacked, as loading interleaved values leaves them)
// or in natural order; w[s - 1] holds w_m^(s k_l).
template <int Dir, bool Unpacked>
VREK_ALWAYS_INLINE void last_radix8(const Z8* rows, const int* at, const double (*wr)[8], const double (*wi)[8],
                                    Z8* x) {
    cx::V8 re_in[8], im_in[8], re[8], im[8];
    cx::static_for<8>([&](auto l) VREK_INLINE_LAMBDA {
        re_in[l] = rows[at[l]].r;
        im_in[l] = rows[at[l]].i;
    });
    cx::transpose_lanes8(re_in, re);
    cx::transpose_lanes8(im_in, im);
    cx::static_for<8>([&](auto j) VREK_INLINE_LAMBDA {
        x[Unpacked ? cx::kEighthLaneOrder[j] : j] = {re[j], im[j]};
    });
    cx::static_for<7>([&](auto si) VREK_INLINE_LAMBDA {
        x[si + 1] = cx::twiddle_lanes8<Dir>(x[si + 1], wr[si], wi[si]);
    });
    cx::dft<8, Dir>(x);
}

inline Soa8 soa8(const Z8& z) { return {z.r, z.i}; }

// Frequencies 0, L, .., 7L of the half-length transform come from row 0
// (frequency 0 of every eighth) through a radix-8 step without twiddles.
// As pairs (qL, (8 - q)L) they split like the rest; (0, 0) gives X[0] and
// X[m].
template <int L, int Dir>
VREK_ALWAYS_INLINE void forward_multiples_of_eighth(const Z8& row0, double* dst) {
    constexpr int m = 8 * L, n = 2 * m;
    alignas(64) double yr[8], yi[8];
    cx::store8(yr, row0.r);
    cx::store8(yi, row0.i);
    cx::C y[8];
    for (int l = 0; l < 8; ++l) y[cx::kEighthLaneOrder[l]] = {yr[l], yi[l]};
    cx::dft<8, Dir>(y);
    Soa8 a, b;
    for (int q = 0; q < 8; ++q) {
        a.re[q] = y[q].r;
        a.im[q] = y[q].i;
        b.re[q] = y[(8 - q) % 8].r;
        b.im[q] = y[(8 - q) % 8].i;
    }
    constexpr const LineForwardRoots<8, L, Dir>& w = kLineForwardRoots<8, L, Dir>;
    Soa8 lo, hi;
    split_pairs(a, b, cx::load8(w.er), cx::load8(w.ei), lo, hi);
    dst[0] = lo.re[0];
    dst[m] = hi.re[0];
    for (int q = 1; q < 8; ++q) {
        dst[L * q] = lo.re[q];
        dst[n - L * q] = lo.im[q];
    }
}

template <int L, int Dir>
void eighths_forward_line(const double* src, double* dst) {
    constexpr int m = 8 * L, n = 2 * m;
    cx::with_intermediates<Z8, L>([&](Z8* rows) VREK_INLINE_LAMBDA {
        section_transforms<8, L, Dir>([&](int j) VREK_INLINE_LAMBDA { return cx::load_unpacked8(src + 16 * j); }, rows);
        constexpr const LineForwardRoots<8, L, Dir>& w = kLineForwardRoots<8, L, Dir>;
        for (int h = 0; h < L / 16; ++h) {
            const int k0 = 8 * h + 1, top = L - 8 * h - 1;
            int at_lo[8], at_hi[8];
            for (int l = 0; l < 8; ++l) {
                at_lo[l] = row_of<8, L>(k0 + l);
                at_hi[l] = row_of<8, L>(top - l);
            }
            Z8 lo[8], hi[8];
            last_radix8<Dir, true>(rows, at_lo, w.qr[h][0], w.qi[h][0], lo);
            last_radix8<Dir, true>(rows, at_hi, w.qr[h][1], w.qi[h][1], hi);
            // Lane l of lo[q] is Z[K], K = k0 + l + L q; lane l of hi[7 - q] is Z[m - K].
            for (int q = 0; q < 8; ++q) {
                Soa8 x, y;
                split_pairs(soa8(lo[q]), soa8(hi[7 - q]), cx::load8(w.sr[h][q]), cx::load8(w.si[h][q]), x, y);
                const int k = k0 + L * q;
                cx::store8(dst + k, x.re);
                cx::store8(dst + n - k - 7, reversed(x.im));
                cx::store8(dst + m - k - 7, reversed(y.re));
                cx::store8(dst + m + k, y.im);
            }
        }
        forward_multiples_of_eighth<L, Dir>(rows[0], dst);
    });
}

// Z[K] for K = 8j .. 8j+7 from X[K] = (p[K], p[n-K]) and X[m-K] =
// (p[m-K], p[m+K]).  X[0] and X[m] are real: at j = 0 their imaginary
// lanes are zero, and p[n] lies beyond the line.
template <int L, int Dir>
VREK_ALWAYS_INLINE Z8 eighth_joined(const double* p, int j) {
    constexpr int m = 8 * L, n = 2 * m;
    Soa8 a, c;
    a.re = cx::load8(p + 8 * j);
    c.re = reversed(cx::load8(p + m - 8 * j - 7));
    c.im = cx::load8(p + m + 8 * j);
    if (j == 0) {
        const cx::V8 zero{};
        a.im = __builtin_shufflevector(cx::load8(p + n - 8), zero, 8, 7, 6, 5, 4, 3, 2, 1);
        c.im = __builtin_shufflevector(c.im, zero, 8, 1, 2, 3, 4, 5, 6, 7);
    } else {
        a.im = reversed(cx::load8(p + n - 8 * j - 7));
    }
    constexpr const LineBackwardRoots<8, L, Dir>& w = kLineBackwardRoots<8, L, Dir>;
    const Soa8 z = join_one(a, c, cx::load8(w.jr[j]), cx::load8(w.ji[j]));
    return {z.re, z.im};
}

template <int L, int Dir>
void eighths_backward_line(const double* src, double* dst) {
    cx::with_intermediates<Z8, L>([&](Z8* rows) VREK_INLINE_LAMBDA {
        section_transforms<8, L, Dir>([&](int j) VREK_INLINE_LAMBDA { return eighth_joined<L, Dir>(src, j); }, rows);
        constexpr const LineBackwardRoots<8, L, Dir>& w = kLineBackwardRoots<8, L, Dir>;
        for (int g = 0; g < L / 8; ++g) {
            const int k = 8 * g;
            int at[8];
            for (int l = 0; l < 8; ++l) at[l] = row_of<8, L>(k + cx::kEighthLaneOrder[l]);
            Z8 x[8];
            last_radix8<Dir, false>(rows, at, w.qr[g], w.qi[g], x);
            for (int q = 0; q < 8; ++q) cx::store_unpacked8(dst + 2 * (k + L * q), x[q]);
        }
    });
}

}  // namespace VREK_ISA
}  // namespace vrk::real
