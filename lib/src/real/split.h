// Vector bodies of the split steps of even-length real transforms, for
// unit-stride spectra.  Each handles the frequencies k = 1, 2, ... in blocks
// of four while a whole block fits below m/2 and returns the first k it left
// for the scalar code.  Call them only when have_avx2_split(), with the
// twiddles of make_split_twiddles().
#pragma once

#include "complex/kernel_table.h"
#include "line_layouts.h"

namespace vrk::real {

bool have_avx2_split();

// Blocks start at k0 = 1, 5, 9, ... while k0 + 3 < m - k0 - 3.
constexpr bool split_block_fits(i64 k0, i64 m) { return 2 * (k0 + 3) < m; }
constexpr i64 split_blocks(i64 m) {
    i64 blocks = 0;
    while (split_block_fits(1 + 4 * blocks, m)) ++blocks;
    return blocks;
}

// The twiddles tw[k] = exp(dir 2 pi i k / 2m) of the split_blocks(m) blocks
// as the vector bodies take them, 8 doubles a block: the real parts of its
// four frequencies, then their imaginary parts, in the order 0, 2, 1, 3
// that in-lane unpacking gives.
constexpr void arrange_split_twiddles(const cx::C* tw, i64 m, double* t) {
    constexpr int order[4] = {0, 2, 1, 3};
    for (i64 b = 0; b < split_blocks(m); ++b)
        for (int j = 0; j < 4; ++j) {
            t[8 * b + j] = tw[1 + 4 * b + order[j]].r;
            t[8 * b + 4 + j] = tw[1 + 4 * b + order[j]].i;
        }
}

// The same in a block of their own; null when m is too short for a block.
// Freed by vrek_free.
double* make_split_twiddles(const cx::C* tw, i64 m);

// Forward: the half-length spectrum z (m values) to the spectrum of the n = 2m
// reals, in the half-complex layout p[0..n-1] or as complex values p[0..m].
i64 split_forward_halfcomplex_avx2(const vrek_complex* z, const double* tw, i64 m, double* p);
i64 split_forward_complex_avx2(const vrek_complex* z, const double* tw, i64 m, vrek_complex* p);

// Backward: such a spectrum p to the input z (m values) of the half-length
// transform.
i64 join_backward_halfcomplex_avx2(const double* p, const double* tw, i64 m, vrek_complex* z);
i64 join_backward_complex_avx2(const vrek_complex* p, const double* tw, i64 m, vrek_complex* z);

}  // namespace vrk::real
