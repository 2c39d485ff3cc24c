// The AVX2/FMA form of one transform of n = 4 L (two_pass.h).  The four
// quarters x[4j + s] go into the lanes of one vector as separate real and
// imaginary parts: the in-lane unpack of x[4j..4j+3] leaves them in the
// lane order s = 0, 2, 1, 3, and the codelets spend no shuffles on quarter
// turns.  For the radix-4 step a 4x4 transpose per four frequencies k turns
// the quarters' lanes into lanes of k, in that order again, so that the same
// unpack puts the results back as neighbours.  The wide build runs the
// single transforms of 128 as one packed body on quads instead
// (packed_whole.h).
#include <cstddef>
#include <cstdint>

#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include <immintrin.h>

#include "packed_whole.h"
#include "quarter_lanes_avx2.h"
#include "two_pass.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// Not in an anonymous namespace: the templates below use it.
inline constexpr int kQuarterLaneOrder[4] = {0, 2, 1, 3};

// w_n^(s k), s = 1..3, for the lanes k = 4g + kQuarterLaneOrder[l] of
// frequency group g.
template <int R, int M>
struct QuarterLaneRoots {
    alignas(32) double re[R * M / 4][3][4];
    alignas(32) double im[R * M / 4][3][4];
    constexpr QuarterLaneRoots() : re{}, im{} {
        for (int g = 0; g < R * M / 4; ++g)
            for (int s = 1; s < 4; ++s)
                for (int l = 0; l < 4; ++l) {
                    const long long k = 4 * g + kQuarterLaneOrder[l];
                    const Root w = codelet_root(s * k, 4 * R * M);
                    re[g][s - 1][l] = w.r;
                    im[g][s - 1][l] = w.i;
                }
    }
};
template <int R, int M>
inline constexpr QuarterLaneRoots<R, M> kQuarterLaneRoots{};

// The rows start a quarter page past the input's offset in its page: rows
// that share the input's low address bits make the first pass's loads wait
// on its own stores (4K aliasing), and 1024 lost up to a tenth there.
constexpr std::uintptr_t kPage = 4096, kRowsPastInput = 1024;
constexpr int kPageOfRows = static_cast<int>(kPage / sizeof(Z4));

VREK_ALWAYS_INLINE Z4* rows_apart_from(Z4* buffer, const void* in) {
    const auto from = reinterpret_cast<std::uintptr_t>(buffer), input = reinterpret_cast<std::uintptr_t>(in);
    return buffer + ((input + kRowsPastInput - from) & (kPage - 1)) / sizeof(Z4);
}

// Rows per block of the second pass: all of them up to 16 KB, a third of
// the first-level cache; else four at a time (2048 as blocks of eight was a
// fiftieth slower alone).
template <int R, int M>
inline constexpr int kRowBlock = R * M * int{sizeof(Z4)} <= 16384 ? R : 4;

// Batches: the radix-4 step of 128 and 256 asks for the next transform's
// input, four lines a group, so that it is in the first-level cache when the
// first pass gathers its columns; 64 transforms of 256 in the second-level
// cache took a ninetieth less time, of 128 a hundred-and-fiftieth.  Asked
// for all at once before each transform, 256 was a twentieth slower; 512
// gained nothing, and 1024, whose intermediates and output fill the
// first-level cache, lost a fiftieth whichever hint it used.
template <int R, int M>
inline constexpr bool kFetchesAhead = R * M <= 64;

template <int R, int M, int Dir, bool Ahead>
VREK_ALWAYS_INLINE void two_pass_body(const void* in, void* out, const void* next) {
    static_assert(R % 4 == 0, "four consecutive frequencies share a column");
    constexpr int L = R * M;
    const double* src = static_cast<const double*>(in);
    double* dst = static_cast<double*>(out);
    with_intermediates<Z4, L + kPageOfRows>([&](Z4* buffer) VREK_INLINE_LAMBDA {
        Z4* rows = rows_apart_from(buffer, in);
        column_pass<R, M, Dir>([&](int j) VREK_INLINE_LAMBDA { return load_unpacked(src + 8 * j); }, rows);
        constexpr const QuarterLaneRoots<R, M>& roots = kQuarterLaneRoots<R, M>;
        // Frequencies k = 4g + l, l = 0..3, from rows r0 + l, column b.
        const auto radix4 = [&](int r0, int b) VREK_INLINE_LAMBDA {
            const int g = (b * R + r0) / 4;
            const Z4* y = rows + r0 * M + b;
            if constexpr (Ahead) {
                constexpr int kLinesPerGroup = L / (R / 4 * M);  // of the next input's L lines
                const char* ahead = static_cast<const char*>(next) + 64 * kLinesPerGroup * (b * (R / 4) + r0 / 4);
                static_for<kLinesPerGroup>([&](auto i) VREK_INLINE_LAMBDA { __builtin_prefetch(ahead + 64 * i, 0, 3); });
            }
            __m256d re[4], im[4];
            transpose_lanes4(y[0].r, y[2 * M].r, y[M].r, y[3 * M].r, re);
            transpose_lanes4(y[0].i, y[2 * M].i, y[M].i, y[3 * M].i, im);
            // re[l]: quarter kQuarterLaneOrder[l].
            Z4 x[4] = {{re[0], im[0]}, {re[2], im[2]}, {re[1], im[1]}, {re[3], im[3]}};
            static_for<3>([&](auto si) VREK_INLINE_LAMBDA { x[si + 1] = twiddle_lanes<Dir>(x[si + 1], roots.re[g][si], roots.im[g][si]); });
            dft4<Dir>(x[0], x[1], x[2], x[3]);
            static_for<4>([&](auto q) VREK_INLINE_LAMBDA { store_unpacked(dst + 2 * (4 * g + L * q), x[q]); });
        };
        // The radix-4 step runs over a block of rows while they are still
        // in the first-level cache, frequency group by group, so that each
        // quarter of the output is written line after line: in the order
        // of the rows, 1024 wrote every fourth line and took a fortieth
        // longer alone, a thirtieth longer in batches beyond the cache.
        constexpr int kBlock = kRowBlock<R, M>;
        for (int r1 = 0; r1 < R; r1 += kBlock) {
            for (int r = r1; r < r1 + kBlock; ++r) row_pass<R, M, Dir>(rows, r);
            for (int b = 0; b < M; ++b)
                for (int r0 = r1; r0 < r1 + kBlock; r0 += 4) radix4(r0, b);
        }
    });
}

template <int R, int M, int Dir>
void two_pass_single(const void* in, void* out) {
#if defined(VREK_PACKED_QUADS)
    if constexpr (kWholeOnQuads<4 * R * M>) {
        packed_whole<4 * R * M, Dir>(in, out);
        return;
    }
#endif
    two_pass_body<R, M, Dir, false>(in, out, nullptr);
}

template <int R, int M, int Dir>
void two_pass_ahead(const void* in, void* out, const void* next) {
#if defined(VREK_PACKED_QUADS)
    if constexpr (kWholeOnQuads<4 * R * M>) {
        packed_whole_ahead<4 * R * M, Dir>(in, out, next);
        return;
    }
#endif
    two_pass_body<R, M, Dir, true>(in, out, next);
}

}  // namespace VREK_ISA

CodeletKernels VREK_KERNEL_ENTRY(two_pass_kernels)(int n) { return two_pass_catalog(n); }

AheadKernels VREK_KERNEL_ENTRY(two_pass_ahead_kernels)(int n) {
    AheadKernels k{};
    static_for<16>([&](auto bits) VREK_INLINE_LAMBDA {
        constexpr int len = 1 << bits;
        constexpr QuarterSplit q = quarter_split(len);
        if constexpr (q.r != 0 && kFetchesAhead<q.r, q.m>)
            if (n == len) k = {{two_pass_ahead<q.r, q.m, -1>, two_pass_ahead<q.r, q.m, 1>}};
    });
    return k;
}

}  // namespace vrk::cx

#else

#include "kernel_table.h"

namespace vrk::cx {
CodeletKernels VREK_KERNEL_ENTRY(two_pass_kernels)(int n) { return base_two_pass_kernels(n); }
AheadKernels VREK_KERNEL_ENTRY(two_pass_ahead_kernels)(int) { return {}; }
}  // namespace vrk::cx

#endif
