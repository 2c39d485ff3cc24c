// Two codelet passes: a transform of N = R * M (both codelet lengths) as
// the R-point codelet on each of the M columns x[m + M a], the twiddles
// w^(m r), then the M-point codelet on each row r, whose outputs land at
// r + R b.  The columns and rows are loops; each codelet is straight-line.
// The intermediate rows stay on the stack, so a call needs no scratch, and
// every input is read before any output is written (in == out is allowed).
#pragma once

#include "codelet.h"
#include "kernel_table.h"

namespace vrk::cx {

// w^(m r) = exp(+2 pi i m r / N) at [r][m].
template <int R, int M>
struct TwoPassRoots {
    Root w[R][M];
    constexpr TwoPassRoots() : w{} {
        for (int r = 0; r < R; ++r)
            for (int m = 0; m < M; ++m) w[r][m] = codelet_root(static_cast<long long>(m) * r, R * M);
    }
};
template <int R, int M>
inline constexpr TwoPassRoots<R, M> kTwoPassRoots{};

inline namespace VREK_ISA {

// One transform (T = double) or a block of lanes.
template <int R, int M, int Dir, class T>
void two_pass_lanes(const void* in, void* out) {
    const auto* src = static_cast<const cplx<T>*>(in);
    auto* dst = static_cast<cplx<T>*>(out);
    cplx<T> rows[R * M];
    for (int m = 0; m < M; ++m) {
        cplx<T> y[R];
        static_for<R>([&](auto a) {
            y[a].r = src[m + M * a].r;
            y[a].i = src[m + M * a].i;
        });
        dft<R, Dir>(y);
        rows[m] = y[0];
        static_for<R - 1>([&](auto ri) {
            constexpr int r = ri + 1;
            const Root w = kTwoPassRoots<R, M>.w[r][m];
            rows[r * M + m] = twiddle<Dir>(y[r], C{w.r, w.i});
        });
    }
    for (int r = 0; r < R; ++r) {
        cplx<T> y[M];
        static_for<M>([&](auto m) { y[m] = rows[r * M + m]; });
        dft<M, Dir>(y);
        static_for<M>([&](auto b) {
            dst[r + R * b].r = y[b].r;
            dst[r + R * b].i = y[b].i;
        });
    }
}

// One transform, per instruction set.
template <int R, int M, int Dir>
void two_pass_single(const void* in, void* out);

template <int R, int M>
CodeletKernels two_pass_kernels_of() {
    return {{{two_pass_single<R, M, -1>, two_pass_single<R, M, 1>},
             {two_pass_lanes<R, M, -1, V2>, two_pass_lanes<R, M, 1, V2>},
             {two_pass_lanes<R, M, -1, V4>, two_pass_lanes<R, M, 1, V4>}}};
}

}  // namespace VREK_ISA

// The splits with two passes, N -> R (N = R * M); 0 where there is none.
// Longer rows spill the lanes codelets' registers, and the Stockham passes
// are faster there.
constexpr int two_pass_split(int n) {
    switch (n) {
        case 128: return 8;
        case 256: return 16;
        default: return 0;
    }
}

inline namespace VREK_ISA {

// The two passes of every length with two_pass_split(); null elsewhere.
inline CodeletKernels two_pass_catalog(int n) {
    switch (n) {
        case 128: return two_pass_kernels_of<8, 16>();
        case 256: return two_pass_kernels_of<16, 16>();
        default: return {};
    }
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
