// Discrete Fourier transforms in long double, for tables that are computed
// once and then used in every call (the convolution kernels of Rader and
// Bluestein): rounded to double once at the end, their error does not add
// to that of the transforms that use them.
#pragma once

#include "cplx.h"
#include "memory.h"

namespace vrk::cx {

using CL = cplx<long double>;

// exp(+2 pi i k / n) in long double, after the exact reduction of unit_root().
CL unit_root_long(long long k, long long n);

// R[k] = exp(+2 pi i k / n), k < n, each from two roots computed directly.
Vector<CL> long_root_table(long long n);

// Is a long-double transform of length m cheap enough for a plan's tables?
// It costs about m times the sum of m's prime factors.
bool precise_dft_affordable(long long m);

// scale * sum_j x[j] exp(-2 pi i j k / m), k < m = x.size(), rounded to
// double once; x is overwritten.
Vector<C> precise_dft(Vector<CL>& x, long double scale);

}  // namespace vrk::cx
