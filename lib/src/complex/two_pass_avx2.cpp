// The vector forms of one transform of n = 4 L or 8 L (two_pass.h).  The
// sections x[S j + s] go into the lanes of one vector as separate real and
// imaginary parts: the in-block unpack of x[S j..S j + S - 1] leaves them in
// a lane order of its own (0, 2, 1, 3 for the quarters; 0, 4, 1, 5, 2, 6,
// 3, 7 for the eighths), and the codelets spend no shuffles on quarter
// turns.  For the radix-S step an S x S transpose per S frequencies k turns
// the sections' lanes into lanes of k, in that order again, so that the
// same unpack puts the results back as neighbours.  The quarters use AVX2;
// the eighths 512-bit vectors, in the AVX-512 build only.  Without it the
// compiler keeps such vectors in memory, six times slower than the
// quarters: there the eighths run one value at a time, three times slower.
// The AVX-512 build runs the single transforms of 128 as one packed body on
// quads instead of quarters (packed_whole.h).
#include <cstddef>
#include <cstdint>

#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include <immintrin.h>

#include "packed_whole.h"
#include "quarter_lanes_avx2.h"
#if defined(__AVX512F__)
#include "eighth_lanes.h"
#endif
#include "two_pass.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// The vector type, lane order and lane moves of S sections.
template <int S>
struct SectionLanes;

template <>
struct SectionLanes<4> {
    using Z = Q4;
    static constexpr int order[4] = {0, 2, 1, 3};
    static VREK_ALWAYS_INLINE Z load(const double* p) { return load_unpacked(p); }
    static VREK_ALWAYS_INLINE void store(double* p, const Z& z) { store_unpacked(p, z); }
    template <int Dir>
    static VREK_ALWAYS_INLINE Z twiddle(const Z& y, const double* wr, const double* wi) {
        return twiddle_lanes<Dir>(y, wr, wi);
    }
    static VREK_ALWAYS_INLINE void transpose(const V4* a, V4* out) {
        __m256d t[4];
        transpose_lanes4(a[0], a[1], a[2], a[3], t);
        static_for<4>([&](auto l) VREK_INLINE_LAMBDA { out[l] = t[l]; });
    }
};

#if defined(__AVX512F__)
inline constexpr bool kEighthsInVectors = true;

template <>
struct SectionLanes<8> {
    using Z = Z8;
    static constexpr const int (&order)[8] = kEighthLaneOrder;
    static VREK_ALWAYS_INLINE Z load(const double* p) { return load_unpacked8(p); }
    static VREK_ALWAYS_INLINE void store(double* p, const Z& z) { store_unpacked8(p, z); }
    template <int Dir>
    static VREK_ALWAYS_INLINE Z twiddle(const Z& y, const double* wr, const double* wi) {
        return twiddle_lanes8<Dir>(y, wr, wi);
    }
    static VREK_ALWAYS_INLINE void transpose(const V8* a, V8* out) { transpose_lanes8(a, out); }
};
#else
inline constexpr bool kEighthsInVectors = false;
#endif

// w_n^(s k), s = 1..S-1, for the lanes k = S g + order[l] of frequency
// group g.
template <int S, int R, int M>
struct SectionLaneRoots {
    alignas(64) double re[R * M / S][S - 1][S];
    alignas(64) double im[R * M / S][S - 1][S];
    constexpr SectionLaneRoots() : re{}, im{} {
        for (int g = 0; g < R * M / S; ++g)
            for (int s = 1; s < S; ++s)
                for (int l = 0; l < S; ++l) {
                    const long long k = S * g + SectionLanes<S>::order[l];
                    const Root w = codelet_root(s * k, S * R * M);
                    re[g][s - 1][l] = w.r;
                    im[g][s - 1][l] = w.i;
                }
    }
};
template <int S, int R, int M>
inline constexpr SectionLaneRoots<S, R, M> kSectionLaneRoots{};

// The rows start a quarter page past the input's offset in its page: rows
// that share the input's low address bits make the first pass's loads wait
// on its own stores (4K aliasing), and 1024 lost up to a tenth there.
constexpr std::uintptr_t kPage = 4096, kRowsPastInput = 1024;
template <class Z>
inline constexpr int kPageOfRows = static_cast<int>(kPage / sizeof(Z));

template <class Z>
VREK_ALWAYS_INLINE Z* rows_apart_from(Z* buffer, const void* in) {
    const auto from = reinterpret_cast<std::uintptr_t>(buffer), input = reinterpret_cast<std::uintptr_t>(in);
    return buffer + ((input + kRowsPastInput - from) & (kPage - 1)) / sizeof(Z);
}

// Rows per block of the second pass: all of them up to 16 KB, a third of
// the first-level cache; else four quarters' rows at a time (2048 as blocks
// of eight was a fiftieth slower alone), eight of the eighths'.
template <int S, int R, int M>
inline constexpr int kRowBlock = R * M * int{sizeof(typename SectionLanes<S>::Z)} <= 16384 ? R : S;

// Batches: the radix-4 step of 128 and 256 asks for the next transform's
// input, four lines a group, so that it is in the first-level cache when the
// first pass gathers its columns; 64 transforms of 256 in the second-level
// cache took a ninetieth less time, of 128 a hundred-and-fiftieth.  Asked
// for all at once before each transform, 256 was a twentieth slower; 512
// gained nothing, and 1024, whose intermediates and output fill the
// first-level cache, lost a fiftieth whichever hint it used.
template <int R, int M>
inline constexpr bool kFetchesAhead = R * M <= 64;

// The eighths ask for the next transform's input into the second-level
// cache during the second pass, a slice of it before each row: the rows
// are in the first-level cache then and nothing else is being read or
// written, while the first pass reads its own input and the radix step
// writes the output.  64 transforms of 1024 from the last-level cache took
// a twentieth less time, 256 of 256 and 512 a twelfth and a sixteenth;
// asked for during the radix step they gained nothing, during the first
// pass they lost a tenth, and asking also for the output lines (to be
// written, or only read) gained nothing more.
// Where the rows do not fit the first-level cache (2048, 4096) the second
// pass waits on them itself, and the requests cost 2048 and 4096 a fiftieth
// to a thirtieth.
template <int S, int R, int M>
constexpr bool eighths_fetch_ahead() {
    if constexpr (S == 8 && kEighthsInVectors)
        return kRowBlock<S, R, M> == R;
    else
        return false;
}
template <int S, int R, int M>
inline constexpr bool kEighthsFetchAhead = eighths_fetch_ahead<S, R, M>();

// In batches within the second-level cache (1 MB) those requests only
// cost: 64 transforms of 256 (512 KB) took a two-hundredth longer with
// them.  There the slices are asked for into the first-level cache
// instead, which took 64 transforms of 256 a fortieth less time than
// single calls and made them indifferent to where the caller's stack
// lies (its place had moved them by a hundredth either way).
constexpr std::size_t kEighthsAheadFromBytes = std::size_t{1} << 20;
enum class Into { L1 = 3, L2 = 2 };

template <int S, int R, int M, Into To>
VREK_ALWAYS_INLINE void fetch_slice_ahead(const void* next, int r) {
    constexpr int kLineBytes = 64, kSliceBytes = S * R * M * int{sizeof(C)} / R;
    const char* slice = static_cast<const char*>(next) + kSliceBytes * r;
    static_for<kSliceBytes / kLineBytes>([&](auto i) VREK_INLINE_LAMBDA {
        __builtin_prefetch(slice + kLineBytes * i, 0, static_cast<int>(To));
    });
}

template <int S, int R, int M, int Dir, bool Ahead, Into To = Into::L2>
VREK_ALWAYS_INLINE void two_pass_body(const void* in, void* out, const void* next) {
    using Lanes = SectionLanes<S>;
    using Z = typename Lanes::Z;
    static_assert(R % S == 0, "S consecutive frequencies share a column");
    constexpr int L = R * M;
    const double* src = static_cast<const double*>(in);
    double* dst = static_cast<double*>(out);
    with_intermediates<Z, L + kPageOfRows<Z>>([&](Z* buffer) VREK_INLINE_LAMBDA {
        Z* rows = rows_apart_from(buffer, in);
        column_pass<R, M, Dir>([&](int j) VREK_INLINE_LAMBDA { return Lanes::load(src + 2 * S * j); }, rows);
        constexpr const SectionLaneRoots<S, R, M>& roots = kSectionLaneRoots<S, R, M>;
        // Frequencies k = S g + l, l = 0..S-1, from rows r0 + l, column b.
        const auto radix = [&](int r0, int b) VREK_INLINE_LAMBDA {
            const int g = (b * R + r0) / S;
            const Z* y = rows + r0 * M + b;
            if constexpr (Ahead && S == 4) {
                constexpr int kLinesPerGroup = L / (R / S * M);  // of the next input's L lines
                const char* ahead = static_cast<const char*>(next) + 64 * kLinesPerGroup * (b * (R / S) + r0 / S);
                static_for<kLinesPerGroup>([&](auto i) VREK_INLINE_LAMBDA { __builtin_prefetch(ahead + 64 * i, 0, 3); });
            }
            // Slot l takes the row of frequency order[l], so that the
            // transposed lanes run over k in that order; part j then holds
            // section order[j].
            decltype(Z::r) re_in[S], im_in[S], re[S], im[S];
            static_for<S>([&](auto l) VREK_INLINE_LAMBDA {
                re_in[l] = y[Lanes::order[l] * M].r;
                im_in[l] = y[Lanes::order[l] * M].i;
            });
            Lanes::transpose(re_in, re);
            Lanes::transpose(im_in, im);
            Z x[S];
            static_for<S>([&](auto j) VREK_INLINE_LAMBDA { x[Lanes::order[j]] = {re[j], im[j]}; });
            static_for<S - 1>([&](auto si) VREK_INLINE_LAMBDA {
                x[si + 1] = Lanes::template twiddle<Dir>(x[si + 1], roots.re[g][si], roots.im[g][si]);
            });
            dft<S, Dir>(x);
            static_for<S>([&](auto q) VREK_INLINE_LAMBDA { Lanes::store(dst + 2 * (S * g + L * q), x[q]); });
        };
        // The radix step runs over a block of rows while they are still
        // in the first-level cache, frequency group by group, so that each
        // section of the output is written line after line: in the order
        // of the rows, 1024 wrote every fourth line and took a fortieth
        // longer alone, a thirtieth longer in batches beyond the cache.
        constexpr int kBlock = kRowBlock<S, R, M>;
        for (int r1 = 0; r1 < R; r1 += kBlock) {
            for (int r = r1; r < r1 + kBlock; ++r) {
                if constexpr (Ahead && kEighthsFetchAhead<S, R, M>) fetch_slice_ahead<S, R, M, To>(next, r);
                row_pass<R, M, Dir>(rows, r);
            }
            for (int b = 0; b < M; ++b)
                for (int r0 = r1; r0 < r1 + kBlock; r0 += S) radix(r0, b);
        }
    });
}

template <int S, int R, int M, int Dir>
void two_pass_single(const void* in, void* out) {
#if defined(VREK_PACKED_QUADS)
    if constexpr (S == 4 && whole_on_quads(S * R * M)) {
        packed_whole<S * R * M, Dir>(in, out);
        return;
    }
#endif
    if constexpr (S == 8 && !kEighthsInVectors)
        two_pass_lanes<S, R, M, Dir, double>(in, out);
    else
        two_pass_body<S, R, M, Dir, false>(in, out, nullptr);
}

template <int S, int R, int M, int Dir, Into To = Into::L2>
void two_pass_ahead(const void* in, void* out, const void* next) {
#if defined(VREK_PACKED_QUADS)
    if constexpr (S == 4 && whole_on_quads(4 * R * M)) {
        packed_whole_ahead<4 * R * M, Dir>(in, out, next);
        return;
    }
#endif
    two_pass_body<S, R, M, Dir, true, To>(in, out, next);
}

}  // namespace VREK_ISA

CodeletKernels VREK_KERNEL_ENTRY(two_pass_kernels)(int n, int sections) { return two_pass_catalog(n, sections); }

AheadKernels VREK_KERNEL_ENTRY(two_pass_ahead_kernels)(int n, int sections) {
    AheadKernels k{};
    static_for<16>([&](auto bits) VREK_INLINE_LAMBDA {
        constexpr int len = 1 << bits;
        constexpr CodeletSplit q = quarter_split(len), e = eighth_split(len);
        if constexpr (q.r != 0 && kFetchesAhead<q.r, q.m>)
            if (n == len && sections == 4) k = {{two_pass_ahead<4, q.r, q.m, -1>, two_pass_ahead<4, q.r, q.m, 1>}};
        if constexpr (e.r != 0 && kEighthsFetchAhead<8, e.r, e.m>)
            if (n == len && sections == 8)
                k = {{two_pass_ahead<8, e.r, e.m, -1>, two_pass_ahead<8, e.r, e.m, 1>},
                     kEighthsAheadFromBytes,
                     {two_pass_ahead<8, e.r, e.m, -1, Into::L1>, two_pass_ahead<8, e.r, e.m, 1, Into::L1>}};
    });
    return k;
}

}  // namespace vrk::cx

#else

#include "kernel_table.h"

namespace vrk::cx {
CodeletKernels VREK_KERNEL_ENTRY(two_pass_kernels)(int n, int sections) { return base_two_pass_kernels(n, sections); }
AheadKernels VREK_KERNEL_ENTRY(two_pass_ahead_kernels)(int, int) { return {}; }
}  // namespace vrk::cx

#endif
