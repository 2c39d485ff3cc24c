// The AVX2/FMA codelets.  One transform of a length divisible by four runs
// on packed pairs: N = R * M with R and M even, the R-point DFTs on pairs of
// consecutive inputs, a 2x2 transpose of each pair of rows, then the M-point
// DFTs on pairs of rows, whose outputs are neighbours again.  Other lengths
// run on one complex value per register; batches on four transforms per
// register through the generic lanes codelet.
#include <cstddef>

// The build compiles this file with -mavx2 -mfma; without them (portable
// builds, other processors) it falls back to the baseline codelets.
#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include "kernel_catalog.h"
#include "packed_avx2.h"

namespace vrk::cx {
inline namespace VREK_ISA {

namespace {

// Even R and M = N / R with R <= M, as close as possible.
constexpr int packed_split(int n) {
    int best = 0;
    for (int r = 2; r * r <= n; r += 2)
        if (n % r == 0 && (n / r) % 2 == 0) best = r;
    return best;
}

// z times exp(Dir 2 pi i E0 / N) in its low half and exp(Dir 2 pi i E1 / N)
// in its high half.
template <int Dir, int E0, int E1, int N>
VREK_ALWAYS_INLINE Z2 twiddle_pair(const Z2& z) {
    if constexpr (E0 % N == 0 && E1 % N == 0) {
        return z;
    } else {
        constexpr Root a = codelet_root(E0, N), b = codelet_root(E1, N);
        const __m256d wr = _mm256_setr_pd(a.r, a.r, b.r, b.r), wi = _mm256_setr_pd(a.i, a.i, b.i, b.i);
        const __m256d cross = _mm256_mul_pd(_mm256_permute_pd(z.v, 0x5), wi);
        if constexpr (Dir > 0)
            return {_mm256_fmaddsub_pd(z.v, wr, cross)};
        else
            return {_mm256_fmsubadd_pd(z.v, wr, cross)};
    }
}

// Ahead: next (the next transform of a batch) is asked for, a few lines
// before each pair of rows, so that it is in the first-level cache when its
// loads come.
template <int N, int Dir, bool Ahead = false>
VREK_ALWAYS_INLINE void dft_packed(const C* in, C* out, const C* next = nullptr) {
    constexpr int R = packed_split(N), M = N / R;
    static_assert(R >= 2 && M % 2 == 0);
    constexpr int kLinesPerRowPair = N / 4 / (R / 2);  // four values a line
    static_assert(!Ahead || kLinesPerRowPair * (R / 2) * 4 == N);
    // t[r][q]: output r of the R-point DFTs of inputs m = 2q and 2q + 1.
    Z2 t[R][M / 2];
    static_for<M / 2>([&](auto qi) VREK_INLINE_LAMBDA {
        constexpr int q = qi;
        Z2 y[R];
        static_for<R>([&](auto a) VREK_INLINE_LAMBDA { y[a] = load2(in + 2 * q + M * a); });
        dft<R, Dir>(y);
        static_for<R>([&](auto r) VREK_INLINE_LAMBDA { t[r][q] = twiddle_pair<Dir, 2 * q * r, (2 * q + 1) * r, N>(y[r]); });
    });
    static_for<R / 2>([&](auto pi) VREK_INLINE_LAMBDA {
        constexpr int p = pi;
        // u[m]: rows 2p and 2p + 1 at input m.
        Z2 u[M];
        static_for<M / 2>([&](auto q) VREK_INLINE_LAMBDA {
            const __m256d lo = t[2 * p][q].v, hi = t[2 * p + 1][q].v;
            u[2 * q] = {_mm256_permute2f128_pd(lo, hi, 0x20)};
            u[2 * q + 1] = {_mm256_permute2f128_pd(lo, hi, 0x31)};
        });
        if constexpr (Ahead)
            static_for<kLinesPerRowPair>([&](auto i) VREK_INLINE_LAMBDA { __builtin_prefetch(next + 4 * (kLinesPerRowPair * p + i), 0, 3); });
        dft<M, Dir>(u);
        static_for<M>([&](auto b) VREK_INLINE_LAMBDA { store2(out + 2 * p + R * b, u[b]); });
    });
}

template <int N, int Dir>
VREK_ALWAYS_INLINE void dft_single_registers(const C* in, C* out) {
    Z1 x[N];
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA { x[j] = load1(in + j); });
    dft<N, Dir>(x);
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA { store1(out + j, x[j]); });
}

}  // namespace

template <int N, int Dir>
void codelet_single(const void* in, void* out) {
    const C* src = static_cast<const C*>(in);
    C* dst = static_cast<C*>(out);
    if constexpr (N % 4 == 0)
        dft_packed<N, Dir>(src, dst);
    else
        dft_single_registers<N, Dir>(src, dst);
}

// Batches of 64 in the second-level cache took a hundredth less time when
// each transform asked for the next one's input.
template <int N>
inline constexpr bool kCodeletFetchesAhead = N == 64;

template <int N, int Dir>
void codelet_ahead(const void* in, void* out, const void* next) {
    dft_packed<N, Dir, true>(static_cast<const C*>(in), static_cast<C*>(out), static_cast<const C*>(next));
}

}  // namespace VREK_ISA

CodeletKernels VREK_KERNEL_ENTRY(codelet_kernels)(int n) { return codelet_catalog(n); }

AheadKernels VREK_KERNEL_ENTRY(codelet_ahead_kernels)(int n) {
    AheadKernels k{};
    static_for<kMaxCodelet + 1>([&](auto len) VREK_INLINE_LAMBDA {
        if constexpr (kCodeletFetchesAhead<len>)
            if (n == len) k = {{codelet_ahead<len, -1>, codelet_ahead<len, 1>}};
    });
    return k;
}

}  // namespace vrk::cx

#else

#include "kernel_table.h"

namespace vrk::cx {
CodeletKernels VREK_KERNEL_ENTRY(codelet_kernels)(int n) { return base_codelet_kernels(n); }
AheadKernels VREK_KERNEL_ENTRY(codelet_ahead_kernels)(int) { return {}; }
}  // namespace vrk::cx

#endif
