// Elementwise products of complex arrays (the convolutions' chirps and
// kernel spectra), compiled once per instruction set.
#pragma once

#include <cstddef>

#include "cplx.h"

namespace vrk::cx {

// out[k] = op_a(a[k]) * op_b(b[k]) for k < n, where op_x conjugates when
// its index is 1: mul[conj a][conj b].  out may equal a.
using MulFn = void (*)(C* out, const C* a, const C* b, std::size_t n);
using ScaleFn = void (*)(C* x, double s, std::size_t n);

struct PointwiseOps {
    MulFn mul[2][2];
    ScaleFn scale;
};

PointwiseOps base_pointwise_ops();
PointwiseOps avx2_pointwise_ops();
PointwiseOps avx512vl_pointwise_ops();

// The table of the processor's instruction set.
const PointwiseOps& pointwise_ops();

inline namespace VREK_ISA {

template <bool CA, bool CB>
void mul_arrays(C* out, const C* a, const C* b, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        const double ar = a[k].r, ai = CA ? -a[k].i : a[k].i;
        const double br = b[k].r, bi = CB ? -b[k].i : b[k].i;
        out[k] = {ar * br - ai * bi, ar * bi + ai * br};
    }
}

inline void scale_array(C* x, double s, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) x[k] = {x[k].r * s, x[k].i * s};
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
