// The AVX2/FMA codelets.  One transform of a length divisible by four runs
// on packed values (packed_codelet.h): pairs, or quads in the wide build
// where the length is divisible by 16.  Other lengths run on one complex
// value per register; batches on four transforms per register through the
// generic lanes codelet.  The wide build also holds the packed form of the
// two-pass lengths that it serves (packed_whole.h).
#include <cstddef>

// The build compiles this file with -mavx2 -mfma; without them (portable
// builds, other processors) it falls back to the baseline codelets.
#include "kernel_build.h"

#if defined(VREK_SIMD_KERNELS)
#define VREK_ISA VREK_KERNEL_ISA
#include "kernel_catalog.h"
#include "packed_codelet.h"
#include "packed_whole.h"

namespace vrk::cx {
inline namespace VREK_ISA {

namespace {

template <int N, int Dir>
VREK_ALWAYS_INLINE void dft_single_registers(const C* in, C* out) {
    Z1 x[N];
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA { x[j] = load1(in + j); });
    dft<N, Dir>(x);
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA { store1(out + j, x[j]); });
}

}  // namespace

template <int N, int Dir>
void packed_whole(const void* in, void* out) {
    dft_packed<N, Dir, PackedValues<N>>(static_cast<const C*>(in), static_cast<C*>(out));
}
template <int N, int Dir>
void packed_whole_ahead(const void* in, void* out, const void* next) {
    dft_packed<N, Dir, PackedValues<N>, true>(static_cast<const C*>(in), static_cast<C*>(out), static_cast<const C*>(next));
}
#if defined(VREK_PACKED_QUADS)
template void packed_whole<128, -1>(const void*, void*);
template void packed_whole<128, 1>(const void*, void*);
template void packed_whole_ahead<128, -1>(const void*, void*, const void*);
template void packed_whole_ahead<128, 1>(const void*, void*, const void*);
#endif

template <int N, int Dir>
void codelet_single(const void* in, void* out) {
    if constexpr (N % 4 == 0)
        packed_whole<N, Dir>(in, out);
    else
        dft_single_registers<N, Dir>(static_cast<const C*>(in), static_cast<C*>(out));
}

// Batches of 64 in the second-level cache took a hundredth less time when
// each transform asked for the next one's input.
template <int N>
inline constexpr bool kCodeletFetchesAhead = N == 64;

// A contiguous batch with the transform inlined in its loop: the call per
// transform and the reloads of the constants it keeps in registers cost 64
// transforms of 16 a thirtieth of their time.  Packed lengths only: the
// lengths on one value a register spill in such a loop (55 took four times
// as long in the shared library, 33 an eighth longer).
template <int N, int Dir>
void codelet_batch(const void* in, void* out, std::ptrdiff_t howmany, std::ptrdiff_t idist, std::ptrdiff_t odist) {
    static_assert(N % 4 == 0);
    const C* from = static_cast<const C*>(in);
    C* to = static_cast<C*>(out);
    for (std::ptrdiff_t t = 0; t < howmany; ++t, from += idist, to += odist) {
        if constexpr (kCodeletFetchesAhead<N>)
            dft_packed<N, Dir, PackedValues<N>, true>(from, to, t + 1 < howmany ? from + idist : from);
        else
            dft_packed<N, Dir, PackedValues<N>>(from, to);
    }
}

}  // namespace VREK_ISA

CodeletKernels VREK_KERNEL_ENTRY(codelet_kernels)(int n) { return codelet_catalog(n); }

BatchKernels VREK_KERNEL_ENTRY(codelet_batch_kernels)(int n) {
    BatchKernels k{};
    static_for<kMaxCodelet + 1>([&](auto len) VREK_INLINE_LAMBDA {
        if constexpr (has_codelet(len) && len % 4 == 0)
            if (n == len) k = {{codelet_batch<len, -1>, codelet_batch<len, 1>}};
    });
    return k;
}

}  // namespace vrk::cx

#else

#include "kernel_table.h"

namespace vrk::cx {
CodeletKernels VREK_KERNEL_ENTRY(codelet_kernels)(int n) { return base_codelet_kernels(n); }
BatchKernels VREK_KERNEL_ENTRY(codelet_batch_kernels)(int) { return {}; }
}  // namespace vrk::cx

#endif
