// The four-step form a whole column at a time: a group of columns is
// gathered into one contiguous buffer per column, each column transformed
// there by its sub-engine as a single transform, and written out again.
// A single transform stays in the first-level cache, where blocks of eight
// columns side by side (cplx<V8>, 128 KB at 1024 points) ran out of the
// second: 2^20 took a tenth less time.  AVX-512 only.
#pragma once

#include <cstddef>

#include "fourstep_kernels.h"

namespace vrk::cx {

// The gather and scatter keep columns `pitch` elements apart: a multiple of
// four, 64-byte aligned, and not a multiple of the page, so that the lines
// of one row of the group fall into different first-level sets.
struct ColumnKernels {
    // cols[c * pitch + j] = data[j * row_stride + c] for c < count and
    // j < rows, both multiples of four; asks for the row `ahead` rows on
    // (none when 0).
    void (*gather)(const C* data, std::ptrdiff_t row_stride, int count, std::ptrdiff_t rows, C* cols,
                   std::ptrdiff_t pitch, std::ptrdiff_t ahead);
    // dst[k] = y[k] * w, w = near[k & (2^qbits - 1)] * far[k >> qbits]
    // (dir > 0) or its conjugate (dir < 0), for k < count (a multiple of
    // four, qbits >= 2), streamed when asked (then fenced); asks for rows
    // first .. last - 1 of `ahead`, ahead.b columns wide, evenly over the
    // loop, where ahead.data is set.
    void (*twiddle_row)(const C* y, const C* near, const C* far, int qbits, std::ptrdiff_t count, int dir, C* dst,
                        bool stream, const RowsAhead& ahead);
    // data[k * row_stride + c] = cols[c * pitch + k] for c < count and k <
    // rows, streamed when asked (then fenced); asks, row by row, for the
    // same rows of `next` (next_count columns), where next is set.
    void (*scatter)(const C* cols, std::ptrdiff_t pitch, int count, std::ptrdiff_t rows, C* data,
                    std::ptrdiff_t row_stride, bool stream, const C* next, int next_count);
};

// Null where the AVX-512 build is missing or the processor lacks it.
const ColumnKernels* fourstep_column_kernels();

}  // namespace vrk::cx
