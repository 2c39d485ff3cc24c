// Included by each per-instruction-set kernel file: the radix -> butterfly
// catalogue, the one place that lists the kernels.  The including file
// defines VREK_ISA and provides single_pass<Dir, B>() for one transform.
#pragma once

#include "codelet.h"
#include "kernel_table.h"
#include "pass.h"

namespace vrk::cx {
// Turns a radix or a codelet length into a table of function pointers, indexed by lane type and
// direction. The entries are template instantiations, so a choice made at run time costs an
// indirect call per pass, not one per butterfly. Lane entries run the generic Stockham pass over
// cplx<V>, while the one-transform entry is the including file's own single_pass. gather_lanes and
// scatter_lanes move batches into and out of the blocks that the lane entries work on.
inline namespace VREK_ISA {

template <class V>
void gather_lanes(const C* in, std::ptrdiff_t stride, std::ptrdiff_t dist, void* out, std::ptrdiff_t n) {
    auto* block = static_cast<cplx<V>*>(out);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        cplx<V> v;
        for (int l = 0; l < Lanes<V>::count; ++l) {
            // With two lanes, stride 1 and dist 8, block[3] takes in[3] and in[11].
            const C& x = in[l * dist + j * stride];
            v.r[l] = x.r;
            v.i[l] = x.i;
        }
        block[j] = v;
    }
}

// Undoes gather_lanes when given the same stride, dist and n.
template <class V>
void scatter_lanes(const void* in, C* out, std::ptrdiff_t stride, std::ptrdiff_t dist, std::ptrdiff_t n) {
    const auto* block = static_cast<const cplx<V>*>(in);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const cplx<V> v = block[j];
        for (int l = 0; l < Lanes<V>::count; ++l) out[l * dist + j * stride] = {v.r[l], v.i[l]};
    }
}

template <class B>
B butterfly_for(const PassJob& job) {
    B bf{};
    // A butterfly without a cs member stays value-initialised, and job.p and job.cs are not read
    // for it.
    if constexpr (requires { bf.cs; }) {
        bf.p = job.p;
        bf.cs = job.cs;
    }
    return bf;
}

template <int Dir, class B, class T>
void lanes_pass(const PassJob& job) {
    stockham_pass<Dir>(butterfly_for<B>(job), job.ido, job.l1, static_cast<const cplx<T>*>(job.in),
                       static_cast<cplx<T>*>(job.out), job.wa);
}

template <int Dir, class B>
void single_pass(const PassJob& job);

template <class B>
PassKernels kernels_of() {
    // Rows and columns follow PassKernels::fn, so Dir -1 comes first. The empty braces leave null
    // pointers, which callers must not call.
    return {{{single_pass<-1, B>, single_pass<1, B>},
             {lanes_pass<-1, B, V2>, lanes_pass<1, B, V2>},
             {lanes_pass<-1, B, V4>, lanes_pass<1, B, V4>},
#if defined(VREK_WIDE_LANES)
             {lanes_pass<-1, B, V8>, lanes_pass<1, B, V8>}
#else
             {}
#endif
    }};
}

template <int N, int Dir>
void codelet_single(const void* in, void* out);

template <int N>
CodeletKernels codelet_kernels_of() {
    return {{{codelet_single<N, -1>, codelet_single<N, 1>},
             {codelet_lanes<N, -1, V2>, codelet_lanes<N, 1, V2>},
             {codelet_lanes<N, -1, V4>, codelet_lanes<N, 1, V4>},
#if defined(VREK_WIDE_LANES)
             {codelet_lanes<N, -1, V8>, codelet_lanes<N, 1, V8>}
#else
             {}
#endif
    }};
}

// The codelet of every length with has_codelet(); null entries elsewhere.
inline CodeletKernels codelet_catalog(int n) {
    static const auto table = [] {
        struct Table {
            CodeletKernels k[kMaxCodelet + 1];
        } t{};
        // len carries its value in its type, so has_codelet can be tested at compile time and no
        // codelet is instantiated for other lengths.
        static_for<kMaxCodelet + 1>([&](auto len) VREK_INLINE_LAMBDA {
            if constexpr (has_codelet(len)) t.k[len] = codelet_kernels_of<len>();
        });
        return t;
    }();
    // kMaxCodelet itself is a valid index because the array has one extra entry; a negative or
    // larger n gets an all-null table.
    return n >= 0 && n <= kMaxCodelet ? table.k[n] : CodeletKernels{};
}

// Every radix the Stockham engine can run: 2, 3, 4, 5, 8, 16, 32, 64 and the odd
// radices up to kMaxOddRadix (7, 11 and 13 with their loops unrolled).
inline PassKernels kernel_catalog(int radix) {
    switch (radix) {
        case 2: return kernels_of<Bfly2>();
        case 3: return kernels_of<Bfly3>();
        case 4: return kernels_of<Bfly4>();
        case 5: return kernels_of<Bfly5>();
        case 7: return kernels_of<BflyOdd<7>>();
        case 8: return kernels_of<Bfly8>();
        case 11: return kernels_of<BflyOdd<11>>();
        case 13: return kernels_of<BflyOdd<13>>();
        case 16: return kernels_of<Bfly16>();
        case 32: return kernels_of<BflyCodelet<32>>();
        case 64: return kernels_of<BflyCodelet<64>>();
        // Radix 9, for instance, lands here. The type does not hold the radix, so the job has to
        // supply p and cs. Nothing is rejected, so callers must keep to the supported radices.
        default: return kernels_of<BflyOdd<0>>();
    }
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
