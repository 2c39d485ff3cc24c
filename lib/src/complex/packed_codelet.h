// One whole transform on packed values, W consecutive elements a register
// (pairs, or quads in the wide build), for the codelets and the short
// two-pass lengths.  Included only by files compiled for AVX2/FMA, inside
// their VREK_ISA namespace.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "codelet.h"
#include "packed_avx2.h"
#if defined(VREK_PACKED_QUADS)
#include "packed_avx512.h"
#endif

namespace vrk::cx {
inline namespace VREK_ISA {

// R and M = N / R multiples of the values a register of Z holds, with
// R <= M, as close as possible; 0 where there are none.  128 on quads goes
// 4 x 32: 8 x 16 keeps 32 registers of intermediates, took a thirteenth
// longer and had a fortieth more rms error.
template <class Z>
constexpr int packed_split(int n) {
    constexpr int w = kValuesPer<Z>;
    if (w == 4 && n == 128) return 4;
    int best = 0;
    for (int r = w; r * r <= n; r += w)
        if (n % r == 0 && (n / r) % w == 0) best = r;
    return best;
}

// exp(+2 pi i (E + S l) / N) of the values l = 0, 1, ... of a register,
// their real parts (in both slots of each value) and imaginary parts.
template <int W, int E, int S, int N>
struct RunRoots {
    double re[2 * W], im[2 * W];
    constexpr RunRoots() : re{}, im{} {
        for (int l = 0; l < W; ++l) {
            const Root w = codelet_root(E + S * l, N);
            re[2 * l] = re[2 * l + 1] = w.r;
            im[2 * l] = im[2 * l + 1] = w.i;
        }
    }
};
template <int W, int E, int S, int N>
inline constexpr RunRoots<W, E, S, N> kRunRoots{};

template <class V, std::size_t... I>
VREK_ALWAYS_INLINE V vector_of(const double* a, std::index_sequence<I...>) {
    return V{a[I]...};
}

// z times exp(Dir 2 pi i (E + S l) / N) in its value l.
template <int Dir, int E, int S, int N, class V>
VREK_ALWAYS_INLINE Packed<V> twiddle_run(const Packed<V>& z) {
    constexpr int W = kValuesPer<Packed<V>>;
    if constexpr (E % N == 0 && S % N == 0) {
        return z;
    } else {
        constexpr const RunRoots<W, E, S, N>& w = kRunRoots<W, E, S, N>;
        const V wr = vector_of<V>(w.re, std::make_index_sequence<2 * W>{});
        const V wi = vector_of<V>(w.im, std::make_index_sequence<2 * W>{});
        const V cross = swap_parts(z.v) * wi;
        if constexpr (Dir > 0)
            return {fma_sub_add(z.v, wr, cross)};
        else
            return {fma_add_sub(z.v, wr, cross)};
    }
}

// N = R * M on W values a register: the R-point DFTs on runs of W
// consecutive inputs, a W x W transpose of each block of W rows, then the
// M-point DFTs on blocks of rows, whose outputs are neighbours again.
// Ahead: next (the next transform of a batch) is asked for, a few lines
// before each block of rows, so that it is in the first-level cache when
// its loads come.
template <int N, int Dir, class Z, bool Ahead = false>
VREK_ALWAYS_INLINE void dft_packed(const C* in, C* out, const C* next = nullptr) {
    constexpr int W = kValuesPer<Z>;
    constexpr int R = packed_split<Z>(N), M = N / R;
    static_assert(R >= W && M % W == 0);
    constexpr int kLinesPerRowBlock = N / 4 / (R / W);  // four values a line
    static_assert(!Ahead || kLinesPerRowBlock * (R / W) * 4 == N);
    // t[r][q]: output r of the R-point DFTs of inputs m = W q .. W q + W - 1.
    Z t[R][M / W];
    static_for<M / W>([&](auto qi) VREK_INLINE_LAMBDA {
        constexpr int q = qi;
        Z y[R];
        static_for<R>([&](auto a) VREK_INLINE_LAMBDA { y[a] = load_packed<Z>(in + W * q + M * a); });
        dft<R, Dir>(y);
        static_for<R>([&](auto r) VREK_INLINE_LAMBDA { t[r][q] = twiddle_run<Dir, W * q * r, r, N>(y[r]); });
    });
    static_for<R / W>([&](auto pi) VREK_INLINE_LAMBDA {
        constexpr int p = pi;
        // u[m]: rows W p .. W p + W - 1 at input m.
        Z u[M];
        static_for<M / W>([&](auto q) VREK_INLINE_LAMBDA {
            static_for<W>([&](auto l) VREK_INLINE_LAMBDA { u[W * q + l] = t[W * p + l][q]; });
            transpose_block(u + W * q);
        });
        if constexpr (Ahead)
            static_for<kLinesPerRowBlock>([&](auto i) VREK_INLINE_LAMBDA { __builtin_prefetch(next + 4 * (kLinesPerRowBlock * p + i), 0, 3); });
        dft<M, Dir>(u);
        static_for<M>([&](auto b) VREK_INLINE_LAMBDA { store_packed(out + W * p + R * b, u[b]); });
    });
}

// The values of a register of the packed form of N: four where the wide
// build has them and they pay, else two.
#if defined(VREK_PACKED_QUADS)
template <int N>
inline constexpr bool kQuadsPay = packed_split<Z4>(N) != 0;
template <int N>
using PackedValues = std::conditional_t<kQuadsPay<N>, Z4, Z2>;
#else
template <int N>
using PackedValues = Z2;
#endif

}  // namespace VREK_ISA
}  // namespace vrk::cx
