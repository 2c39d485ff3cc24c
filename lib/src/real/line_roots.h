// The twiddle tables of the line kernels over S sections (S = 4, the
// quarters, or 8, the eighths): a line of n = 2 S L reals is m = S L
// complex values, whose sections z[S j + s] run L-point transforms in the
// S lanes of a vector before a radix-S step and the real split or join.
#pragma once

#include "complex/codelet.h"

namespace vrk::real {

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
