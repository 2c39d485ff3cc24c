// The kernels of one radix, for every data type and direction, compiled
// once per instruction set; steps pick a table when they are built.
#pragma once

#include <cstddef>

#include "cplx.h"

namespace vrk::cx {

struct PassJob {
    int p;          // the radix
    const C* cs;    // odd kernels: exp(+2 pi i m / p), m = 0..p-1
    std::size_t ido, l1;
    const void* in;  // n elements of the kernel's data type
    void* out;
    const C* wa;  // twiddles, laid out as twiddle_index() says
};
using PassFn = void (*)(const PassJob&);

// [lane type: 0 one transform (cplx<double>), 1 cplx<V2>, 2 cplx<V4>,
// 3 cplx<V8>][Dir > 0].  Only the AVX-512 build fills the V8 slot (null
// elsewhere): without 512-bit registers eight lanes only split in halves.
struct PassKernels {
    PassFn fn[4][2];
};

// Moving L transforms between strided arrays and a block of cplx<lanes>:
// element j of transform l is lane l of block[j].
using GatherFn = void (*)(const C* in, std::ptrdiff_t stride, std::ptrdiff_t dist, void* block, std::ptrdiff_t n);
using ScatterFn = void (*)(const void* block, C* out, std::ptrdiff_t stride, std::ptrdiff_t dist, std::ptrdiff_t n);
struct LaneMoves {
    GatherFn gather2, gather4, gather8;  // gather8 null outside the AVX-512 build
    ScatterFn scatter2, scatter4, scatter8;
};

// Whole transforms of a codelet length (codelet.h), [lane type][Dir > 0]
// as above; in and out hold n values of the lane type and may coincide.
using CodeletFn = void (*)(const void* in, void* out);
struct CodeletKernels {
    CodeletFn fn[4][2];
};

// One transform as CodeletFn that also asks, a few lines at a time as it
// runs, for the input `next` of the transform after it in a batch (`in`
// itself at the last); [Dir > 0], null where that does not pay.  Batches
// whose input and output together span fewer than from_bytes run `near`,
// a form that asks for the lines into the first-level cache, or where it
// is null the plain form: there the lines are in the cache already.
using CodeletAheadFn = void (*)(const void* in, void* out, const void* next);
struct AheadKernels {
    CodeletAheadFn fn[2];
    std::size_t from_bytes = 0;
    CodeletAheadFn near[2] = {nullptr, nullptr};
};

// howmany transforms of contiguous data, idist and odist elements apart,
// as one call; [Dir > 0].
using CodeletBatchFn = void (*)(const void* in, void* out, std::ptrdiff_t howmany, std::ptrdiff_t idist,
                                std::ptrdiff_t odist);
struct BatchKernels {
    CodeletBatchFn fn[2];
};
BatchKernels avx2_codelet_batch_kernels(int n);
BatchKernels avx512vl_codelet_batch_kernels(int n);

PassKernels base_pass_kernels(int radix);
CodeletKernels base_codelet_kernels(int n);
CodeletKernels avx2_codelet_kernels(int n);
// The same for the lengths of two codelet passes over 4 or 8 sections
// (two_pass.h).
CodeletKernels base_two_pass_kernels(int n, int sections);
CodeletKernels avx2_two_pass_kernels(int n, int sections);
AheadKernels avx2_two_pass_ahead_kernels(int n, int sections);
LaneMoves base_lane_moves();
LaneMoves avx2_lane_moves();
PassKernels avx2_pass_kernels(int radix);
// The same kernels built again with AVX-512VL (kernel_build.h).
CodeletKernels avx512vl_codelet_kernels(int n);
CodeletKernels avx512vl_two_pass_kernels(int n, int sections);
AheadKernels avx512vl_two_pass_ahead_kernels(int n, int sections);
LaneMoves avx512vl_lane_moves();
PassKernels avx512vl_pass_kernels(int radix);
bool avx512vl_kernels_built();

// True when the build holds the AVX2/FMA kernels (kernels_avx2.cpp compiled
// for that instruction set).
bool avx2_kernels_built();
// True when the AVX2/FMA kernels run: built, and the processor has them.
bool cpu_has_avx2();
// True when their AVX-512VL build runs instead: built, and the processor
// (and its operating system) has AVX-512 F, VL and DQ.
bool cpu_has_avx512vl();

// The kernels of a table for the build that runs here.
template <class Table, class... Args>
Table kernels_for_cpu(Table (*base)(Args...), Table (*avx2)(Args...), Table (*avx512vl)(Args...), Args... args) {
    if (cpu_has_avx512vl()) return avx512vl(args...);
    return cpu_has_avx2() ? avx2(args...) : base(args...);
}
// The kernel family plans run on, for plan descriptions: "avx2-fma",
// "avx2-fma+avx512vl" or "portable".
const char* kernel_family();

}  // namespace vrk::cx
