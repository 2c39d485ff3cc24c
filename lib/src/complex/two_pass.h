// Transforms of n = S L, S = 4 or 8 sections, with L = R * M (R and M
// codelet lengths): a radix-S step over the sections x[S j + s],
// s = 0..S-1.  Each section's L-point transform runs as two codelet passes
// (the R-point codelet on each column j = m + M a, the twiddles w_L^(m r),
// the M-point codelet on each row r, whose output k = r + R b stays at row
// r, column b); then X[k + L q] = sum_s w_S^(Dir s q) w_n^(s k) Y_s[k].
// The sections fit the lanes of a vector, so that a single transform runs
// as a batch of S: the quarters in four lanes, the eighths in eight.
// Intermediates stay on the stack, or in the thread's scratch where they
// are large, so a call needs no scratch of the caller's, and every input is
// read before any output is written (in == out is allowed).
#pragma once

#include <cstddef>

#include "codelet.h"
#include "kernel_table.h"
#include "scratch_cache.h"

namespace vrk::cx {

// A section length's split L = R * M; {0, 0} where there is none.
struct CodeletSplit {
    int r, m;
};

// The quarters' split for each n with that form.  From 4096 on the
// quarters no longer stay in the first-level cache, and the Stockham
// passes are as fast.  The long codelet goes second: its rows are read in
// order, while the first pass gathers columns from the input; 1024 as
// 8 x 32 took a sixth less time than 32 x 8, and against 16 x 16 a
// twentieth less on one core and a fiftieth more on an older one (16 x 16's
// rms error is lower, 1.97e-16 against 2.00e-16); 2048 as 16 x 32 two
// fifths less than its Stockham passes, each no less accurate on random or
// tonal inputs.  The lanes forms keep four quarters of a lane block: 128 KB
// at 2048.
constexpr CodeletSplit quarter_split(int n) {
    switch (n) {
        case 128: return {4, 8};
        case 256: return {4, 16};
        case 512: return {8, 16};
        case 1024: return {8, 32};
        case 2048: return {16, 32};
        default: return {0, 0};
    }
}

// The eighths' split, for 512-bit vectors: R a multiple of 8, so that eight
// consecutive frequencies share a column of the rows.  1024 as 16 x 8 took
// a twentieth more time than 8 x 16, 2048 as 8 x 32 a twentieth more than
// 16 x 16, each with a larger rms error.  At 4096 the rows (64 KB) leave
// the first-level cache, and yet the form beats the Stockham passes.
constexpr CodeletSplit eighth_split(int n) {
    switch (n) {
        case 256: return {8, 4};
        case 512: return {8, 8};
        case 1024: return {8, 16};
        case 2048: return {16, 16};
        case 4096: return {16, 32};
        default: return {0, 0};
    }
}

constexpr CodeletSplit section_split(int n, int sections) {
    return sections == 4 ? quarter_split(n) : sections == 8 ? eighth_split(n) : CodeletSplit{0, 0};
}

// The quarters' lengths whose single transforms the AVX-512 build runs as
// one packed body on quads instead (packed_whole.h): 128 took half the time
// of its two passes, as accurate.
constexpr bool whole_on_quads(int n) { return n == 128; }

// The radix of the quarters' last pass (the recipe's factor); 0 where there
// is none.
constexpr int two_pass_split(int n) { return quarter_split(n).r ? 4 : 0; }

// w_L^(m r) = exp(+2 pi i m r / L) at [r][m], L = R * M.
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

// w_n^(s k) at [k][s - 1] for the radix-S step, n = S R M.
template <int S, int R, int M>
struct SectionRoots {
    Root w[R * M][S - 1];
    constexpr SectionRoots() : w{} {
        for (int k = 0; k < R * M; ++k)
            for (int s = 1; s < S; ++s) w[k][s - 1] = codelet_root(static_cast<long long>(s) * k, S * R * M);
    }
};
template <int S, int R, int M>
inline constexpr SectionRoots<S, R, M> kSectionRoots{};

// Intermediates of up to this many bytes live on the stack; larger ones in
// the thread's scratch, allocated once, so that threads with small stacks
// (64 KB ones exist) can run every length.  One transform of 1024 (20 KB)
// stays below it: its calls are short enough to feel the cache's look-up.
constexpr std::size_t kMaxStackIntermediates = 24 * 1024;

inline namespace VREK_ISA {

// body(rows) with rows an array of Count elements of Z, 64-byte aligned.
template <class Z, std::size_t Count, class Body>
VREK_ALWAYS_INLINE void with_intermediates(const Body& body) {
    if constexpr (Count * sizeof(Z) <= kMaxStackIntermediates) {
        alignas(64) Z rows[Count];
        body(rows);
    } else {
        const scratch::WorkerScratch sc(nullptr, 0, Count * sizeof(Z));
        body(sc.as<Z>());
    }
}

// Member by member: a whole-struct copy may go through narrower moves whose
// stores the wide loads that follow cannot forward.
template <class Z>
VREK_ALWAYS_INLINE void put(Z& to, const Z& from) {
    to.r = from.r;
    to.i = from.i;
}

// The first codelet pass of one section: load(j) gives its input j; the
// twiddled output r of column m goes to rows[r * M + m].
template <int R, int M, int Dir, class Z, class Load>
VREK_ALWAYS_INLINE void column_pass(const Load& load, Z* rows) {
    for (int m = 0; m < M; ++m) {
        Z y[R];
        static_for<R>([&](auto a) VREK_INLINE_LAMBDA { y[a] = load(m + M * a); });
        dft<R, Dir>(y);
        put(rows[m], y[0]);
        static_for<R - 1>([&](auto ri) VREK_INLINE_LAMBDA {
            constexpr int r = ri + 1;
            const Root w = kTwoPassRoots<R, M>.w[r][m];
            put(rows[r * M + m], twiddle<Dir>(y[r], C{w.r, w.i}));
        });
    }
}

// The second pass on row r, in place: output k = r + R b at rows[r * M + b].
template <int R, int M, int Dir, class Z>
VREK_ALWAYS_INLINE void row_pass(Z* rows, int r) {
    Z y[M];
    static_for<M>([&](auto m) VREK_INLINE_LAMBDA { put(y[m], rows[r * M + m]); });
    dft<M, Dir>(y);
    static_for<M>([&](auto b) VREK_INLINE_LAMBDA { put(rows[r * M + b], y[b]); });
}

// Both codelet passes of one section: output k = r + R b is left at
// rows[r * M + b].
template <int R, int M, int Dir, class Z, class Load>
VREK_ALWAYS_INLINE void section_passes(const Load& load, Z* rows) {
    column_pass<R, M, Dir>(load, rows);
    for (int r = 0; r < R; ++r) row_pass<R, M, Dir>(rows, r);
}

// One transform (T = double) or a block of lanes, each lane a transform of
// its own: the S sections one after another.
template <int S, int R, int M, int Dir, class T>
void two_pass_lanes(const void* in, void* out) {
    constexpr int L = R * M;
    const auto* src = static_cast<const cplx<T>*>(in);
    auto* dst = static_cast<cplx<T>*>(out);
    with_intermediates<cplx<T>, S * L>([&](cplx<T>* rows) VREK_INLINE_LAMBDA {
        for (int s = 0; s < S; ++s) {
            const auto load = [&](int j) VREK_INLINE_LAMBDA {
                cplx<T> z;
                put(z, src[S * j + s]);
                return z;
            };
            section_passes<R, M, Dir>(load, rows + s * L);
        }
        for (int k = 0; k < L; ++k) {
            const int at = (k % R) * M + k / R;
            cplx<T> x[S];
            static_for<S>([&](auto s) VREK_INLINE_LAMBDA { put(x[s], rows[s * L + at]); });
            static_for<S - 1>([&](auto si) VREK_INLINE_LAMBDA {
                const Root w = kSectionRoots<S, R, M>.w[k][si];
                x[si + 1] = twiddle<Dir>(x[si + 1], C{w.r, w.i});
            });
            dft<S, Dir>(x);
            static_for<S>([&](auto q) VREK_INLINE_LAMBDA { put(dst[k + L * q], x[q]); });
        }
    });
}

// One transform of S sections, per instruction set.
template <int S, int R, int M, int Dir>
void two_pass_single(const void* in, void* out);

template <int S, int R, int M>
CodeletKernels two_pass_kernels_of() {
    return {{{two_pass_single<S, R, M, -1>, two_pass_single<S, R, M, 1>},
             {two_pass_lanes<S, R, M, -1, V2>, two_pass_lanes<S, R, M, 1, V2>},
             {two_pass_lanes<S, R, M, -1, V4>, two_pass_lanes<S, R, M, 1, V4>},
#if defined(VREK_WIDE_LANES)
             {two_pass_lanes<S, R, M, -1, V8>, two_pass_lanes<S, R, M, 1, V8>}
#else
             {}
#endif
    }};
}

// The kernels of every length n with section_split(n, sections) (powers of
// two); null elsewhere.
inline CodeletKernels two_pass_catalog(int n, int sections) {
    CodeletKernels k{};
    static_for<16>([&](auto bits) VREK_INLINE_LAMBDA {
        constexpr int len = 1 << bits;
        constexpr CodeletSplit q = quarter_split(len), e = eighth_split(len);
        if constexpr (q.r != 0)
            if (n == len && sections == 4) k = two_pass_kernels_of<4, q.r, q.m>();
        if constexpr (e.r != 0)
            if (n == len && sections == 8) k = two_pass_kernels_of<8, e.r, e.m>();
    });
    return k;
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
