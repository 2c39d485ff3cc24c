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

// The twiddles tw[k] = exp(dir 2 pi i k / 2m) rearranged for the vector
// bodies; null when m is too short for a block.  Freed by vrek_free.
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
