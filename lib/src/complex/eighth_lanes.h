// The eighths x[8j + s] of one transform in the eight lanes of 512-bit
// vectors, as separate real and imaginary parts: the loads and stores, the
// 8x8 transpose and the lane twiddles of the radix-8 step of two_pass.h,
// written with the compiler's vector extensions.  For builds with AVX-512
// only: elsewhere the compiler keeps such vectors in memory.  Included
// inside a VREK_ISA namespace's files only.
#pragma once

#include <cstring>

#include "cplx.h"

namespace vrk::cx {
inline namespace VREK_ISA {

using Z8 = cplx<V8>;

VREK_ALWAYS_INLINE V8 load8(const double* p) {
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
VREK_ALWAYS_INLINE void store8(double* p, const V8& v) { std::memcpy(p, &v, sizeof v); }

// The even and the odd element of each 128-bit block of a and b, pairwise.
VREK_ALWAYS_INLINE V8 unpack_even(const V8& a, const V8& b) {
    return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
}
VREK_ALWAYS_INLINE V8 unpack_odd(const V8& a, const V8& b) {
    return __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}
// 128-bit blocks 0, 2 of a then of b; and blocks 1, 3.
VREK_ALWAYS_INLINE V8 blocks_even(const V8& a, const V8& b) {
    return __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13);
}
VREK_ALWAYS_INLINE V8 blocks_odd(const V8& a, const V8& b) {
    return __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15);
}

// The interleaved values z[0..7] at p, split into parts in the lane order
// 0, 4, 1, 5, 2, 6, 3, 7 that the in-block unpack leaves them in;
// store_unpacked8 is its inverse.
inline constexpr int kEighthLaneOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};

VREK_ALWAYS_INLINE Z8 load_unpacked8(const double* p) {
    const V8 lo = load8(p), hi = load8(p + 8);
    return {unpack_even(lo, hi), unpack_odd(lo, hi)};
}
VREK_ALWAYS_INLINE void store_unpacked8(double* p, const Z8& z) {
    store8(p, unpack_even(z.r, z.i));
    store8(p + 8, unpack_odd(z.r, z.i));
}

// Columns of a[0..7]'s lanes: out[l] = (a0[l], ..., a7[l]).  Pairs of rows
// first, then blocks of two and of four rows: 24 shuffles.
VREK_ALWAYS_INLINE void transpose_lanes8(const V8* a, V8* out) {
    V8 t[8], u[8];
    for (int p = 0; p < 4; ++p) {
        t[2 * p] = unpack_even(a[2 * p], a[2 * p + 1]);  // columns 0, 2, 4, 6 of rows 2p, 2p + 1
        t[2 * p + 1] = unpack_odd(a[2 * p], a[2 * p + 1]);
    }
    for (int h = 0; h < 2; ++h)
        for (int odd = 0; odd < 2; ++odd) {
            const V8 &a0 = t[4 * h + odd], &a1 = t[4 * h + 2 + odd];
            u[4 * h + 2 * odd] = blocks_even(a0, a1);  // columns odd + {0, 4} of four rows
            u[4 * h + 2 * odd + 1] = blocks_odd(a0, a1);  // columns odd + {2, 6}
        }
    for (int c = 0; c < 4; ++c) {
        const int col = (c >> 1) + 2 * (c & 1);
        out[col] = blocks_even(u[c], u[4 + c]);
        out[col + 4] = blocks_odd(u[c], u[4 + c]);
    }
}

// y times w (Dir > 0) or conj(w), w = exp(+2 pi i ...) given lane by lane.
template <int Dir>
VREK_ALWAYS_INLINE Z8 twiddle_lanes8(const Z8& y, const double* wr_p, const double* wi_p) {
    const V8 wr = load8(wr_p), wi = load8(wi_p);
    if constexpr (Dir > 0)
        return {y.r * wr - y.i * wi, y.r * wi + y.i * wr};
    else
        return {y.r * wr + y.i * wi, y.i * wr - y.r * wi};
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
