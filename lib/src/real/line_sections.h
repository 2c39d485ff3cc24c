// The sections of the line kernels (S = 4, the quarters, or 8, the
// eighths): a line of n = 2 S L reals is m = S L complex values, whose
// sections z[S j + s] run L-point transforms in the S lanes of a vector
// before a radix-S step and the real split or join.  Here: the split of
// those transforms, where they leave their output, and the twiddle tables.
// Included by files compiled for AVX2/FMA, inside their VREK_ISA.
#pragma once

#include "complex/codelet.h"
#include "complex/two_pass.h"

namespace vrk::real {

// The section length's L = R * M for the L-point passes; M = 1: one
// codelet of L points.  The eighths' 64 as 8 x 8 had a rms error 3 percent
// above 4 x 16's; 16 x 4, as accurate, took a sixth more time.
constexpr cx::CodeletSplit line_split(int S, int L) {
    if (S == 8) return L == 64 ? cx::CodeletSplit{4, 16} : cx::CodeletSplit{0, 0};
    switch (L) {
        case 8: return {8, 1};
        case 16: return {4, 4};
        case 32: return {4, 8};
        case 64: return {4, 16};
        case 128: return {8, 16};
        case 256: return {16, 16};
        case 512: return {16, 32};
        default: return {0, 0};
    }
}

// Where the section transforms leave their output k.
template <int S, int L>
constexpr int row_of(int k) {
    constexpr cx::CodeletSplit q = line_split(S, L);
    return (k % q.r) * q.m + k / q.r;
}

inline namespace VREK_ISA {

// The L-point transforms of the S sections, one per lane: load(j) gives
// input j, output k lands at rows[row_of<S, L>(k)].
template <int S, int L, int Dir, class Z, class Load>
VREK_ALWAYS_INLINE void section_transforms(const Load& load, Z* rows) {
    constexpr cx::CodeletSplit q = line_split(S, L);
    if constexpr (q.m == 1) {
        Z x[L];
        cx::static_for<L>([&](auto j) VREK_INLINE_LAMBDA { x[j] = load(j); });
        cx::dft<L, Dir>(x);
        cx::static_for<L>([&](auto k) VREK_INLINE_LAMBDA { rows[k] = x[k]; });
    } else {
        cx::section_passes<q.r, q.m, Dir>(load, rows);
    }
}

}  // namespace VREK_ISA

// w_m^(s k) = exp(+2 pi i s k / m) of the radix-S step.
template <int S, int L>
constexpr cx::Root section_root(int s, int k) {
    return cx::codelet_root(static_cast<long long>(s) * k, S * L);
}
// W^K = exp(Dir 2 pi i K / n) of the split.
template <int S, int L, int Dir>
constexpr cx::Root line_split_root(int k) {
    return cx::codelet_root(static_cast<long long>(Dir) * k, 2 * S * L);
}

// The section whose values the in-block unpack of S interleaved values
// leaves in lane l: 0, 2, 1, 3 for the quarters, 0, 4, 1, 5, .. for the
// eighths.
constexpr int unpacked_lane_order(int S, int l) { return l / 2 + (l % 2) * (S / 2); }

// Forward: for each h, the radix-S twiddles of the set k = S h+1+l (set 0)
// and of its mirror k = L-S h-1-l (set 1), and the split's W^K for
// K = S h+1+l + L q; then W^K for the frequencies L q.
template <int S, int L, int Dir>
struct LineForwardRoots {
    static constexpr int H = L / (2 * S);
    alignas(64) double qr[H][2][S - 1][S];
    alignas(64) double qi[H][2][S - 1][S];
    alignas(64) double sr[H][S][S];
    alignas(64) double si[H][S][S];
    alignas(64) double er[S];
    alignas(64) double ei[S];
    constexpr LineForwardRoots() : qr{}, qi{}, sr{}, si{}, er{}, ei{} {
        for (int h = 0; h < H; ++h)
            for (int l = 0; l < S; ++l) {
                for (int set = 0; set < 2; ++set)
                    for (int s = 1; s < S; ++s) {
                        const cx::Root w = section_root<S, L>(s, set == 0 ? S * h + 1 + l : L - S * h - 1 - l);
                        qr[h][set][s - 1][l] = w.r;
                        qi[h][set][s - 1][l] = w.i;
                    }
                for (int q = 0; q < S; ++q) {
                    const cx::Root w = line_split_root<S, L, Dir>(S * h + 1 + l + L * q);
                    sr[h][q][l] = w.r;
                    si[h][q][l] = w.i;
                }
            }
        for (int q = 0; q < S; ++q) {
            const cx::Root w = line_split_root<S, L, Dir>(L * q);
            er[q] = w.r;
            ei[q] = w.i;
        }
    }
};
template <int S, int L, int Dir>
inline constexpr LineForwardRoots<S, L, Dir> kLineForwardRoots{};

// Backward: the join's W^K for K = S j + l, and the radix-S twiddles of the
// frequencies k = S g + unpacked_lane_order(S, l), the order that unpacking
// stores.
template <int S, int L, int Dir>
struct LineBackwardRoots {
    alignas(64) double jr[L][S];
    alignas(64) double ji[L][S];
    alignas(64) double qr[L / S][S - 1][S];
    alignas(64) double qi[L / S][S - 1][S];
    constexpr LineBackwardRoots() : jr{}, ji{}, qr{}, qi{} {
        for (int l = 0; l < S; ++l) {
            for (int j = 0; j < L; ++j) {
                const cx::Root w = line_split_root<S, L, Dir>(S * j + l);
                jr[j][l] = w.r;
                ji[j][l] = w.i;
            }
            for (int g = 0; g < L / S; ++g)
                for (int s = 1; s < S; ++s) {
                    const cx::Root w = section_root<S, L>(s, S * g + unpacked_lane_order(S, l));
                    qr[g][s - 1][l] = w.r;
                    qi[g][s - 1][l] = w.i;
                }
        }
    }
};
template <int S, int L, int Dir>
inline constexpr LineBackwardRoots<S, L, Dir> kLineBackwardRoots{};

}  // namespace vrk::real
