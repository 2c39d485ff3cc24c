// The loops of the four-step form's columns (fourstep_columns.h), on four
// complex values a 512-bit register (Z4).  Four columns of one row are one
// register and one cache line; four such rows, transposed, are four rows
// of each column, one line of each column's buffer.
//
// Compiled with the AVX-512 flags by the build, as the wide kernels are;
// without them, the fallback below.
#define VREK_WIDE_KERNELS 1
#include "kernel_build.h"

#if defined(VREK_PACKED_QUADS)
#define VREK_ISA VREK_KERNEL_ISA
#endif
#include "fourstep_columns.h"

#if defined(VREK_PACKED_QUADS)
#include <immintrin.h>

#include <algorithm>

#include "fourstep_prefetch.h"
#include "kernel_table.h"
#include "packed_avx512.h"

namespace vrk::cx {
inline namespace VREK_ISA {

namespace {

// Streaming needs p on a 64-byte boundary, since _mm512_stream_pd faults elsewhere. Streamed
// stores are weakly ordered, so the loops that call this end with a fence.
inline void put(C* p, const Z4& z, bool stream) {
    if (stream)
        _mm512_stream_pd(dp(p), z.v);
    else
        store_packed(p, z);
}

// Works in tiles of four rows by four columns: the transposed load leaves rows j to j + 3 of
// column c + t in x[t], which is one aligned line of that column's buffer. The aligned store
// relies on cols and pitch keeping every such line on 64 bytes.
void gather(const C* data, std::ptrdiff_t row_stride, int count, std::ptrdiff_t rows, C* cols, std::ptrdiff_t pitch,
            std::ptrdiff_t ahead) {
    for (std::ptrdiff_t j = 0; j < rows; j += 4) {
        const C* row = data + j * row_stride;
        if (ahead > 0 && j + ahead < rows)
            for (int m = 0; m < 4; ++m) prefetch_run(row + (ahead + m) * row_stride, count);
        for (int c = 0; c < count; c += 4) {
            Z4 x[4];
            load_transposed(x, row + c, static_cast<std::size_t>(row_stride));
            for (int t = 0; t < 4; ++t) _mm512_store_pd(dp(cols + (c + t) * pitch + j), x[t].v);
        }
    }
}

template <int Dir>
void twiddle_row_in(const C* y, const C* near, const C* far, int qbits, std::ptrdiff_t count, C* dst, bool stream,
                    const RowsAhead& ahead) {
    const std::ptrdiff_t mask = (std::ptrdiff_t{1} << qbits) - 1;
    const std::ptrdiff_t wanted = ahead.data ? ahead.last - ahead.first : 0;
    // Spreads the requests over the loop, at most one row per step of four elements. With count
    // 1024 and 100 rows wanted, every is 10, so rows are asked for at k = 0, 12, 20, 32 and so on.
    // Beyond count / 4 rows, the remainder is not asked for.
    const std::ptrdiff_t every = wanted > 0 ? std::max<std::ptrdiff_t>(count / wanted, 4) : count + 4;
    std::ptrdiff_t next = ahead.first, due = 0;
    for (std::ptrdiff_t k = 0; k < count; k += 4) {
        if (k >= due && next < ahead.last) {
            prefetch_run(ahead.data + next * ahead.row_stride, ahead.b);
            ++next;
            due += every;
        }
        // One far factor serves all four elements because k is a multiple of four and qbits is at
        // least 2. With qbits = 5, k = 36 takes far[1] and near[4] to near[7].
        const C& f = far[k >> qbits];
        const Z4 w = twiddle_pairs<1>(load_packed<Z4>(near + (k & mask)), _mm512_setr_pd(f.r, f.i, f.r, f.i, f.r, f.i, f.r, f.i));
        put(dst + k, twiddle_pairs<Dir>(load_packed<Z4>(y + k), w.v), stream);
    }
    if (stream) _mm_sfence();
}

void twiddle_row(const C* y, const C* near, const C* far, int qbits, std::ptrdiff_t count, int dir, C* dst,
                 bool stream, const RowsAhead& ahead) {
    // Choosing the direction here keeps the test out of the loop.
    if (dir > 0)
        twiddle_row_in<1>(y, near, far, qbits, count, dst, stream, ahead);
    else
        twiddle_row_in<-1>(y, near, far, qbits, count, dst, stream, ahead);
}

void scatter(const C* cols, std::ptrdiff_t pitch, int count, std::ptrdiff_t rows, C* data, std::ptrdiff_t row_stride,
             bool stream, const C* next, int next_count) {
    // Rows and columns both go in fours, so a count of 6 would also read and write columns 6 and
    // 7.
    for (std::ptrdiff_t k = 0; k < rows; k += 4) {
        C* row = data + k * row_stride;
        if (next)
            for (int m = 0; m < 4; ++m) prefetch_run(next + (k + m) * row_stride, next_count);
        for (int c = 0; c < count; c += 4) {
            Z4 x[4];
            for (int t = 0; t < 4; ++t) x[t] = {_mm512_load_pd(dp(cols + (c + t) * pitch + k))};
            transpose_block(x);
            for (int m = 0; m < 4; ++m) put(row + m * row_stride + c, x[m], stream);
        }
    }
    if (stream) _mm_sfence();
}

}  // namespace

}  // namespace VREK_ISA

const ColumnKernels* fourstep_column_kernels() {
    static const ColumnKernels k{gather, twiddle_row, scatter};
    return cpu_has_avx512vl() ? &k : nullptr;
}

}  // namespace vrk::cx

#else

namespace vrk::cx {
// Callers must test for null before using the table.
const ColumnKernels* fourstep_column_kernels() { return nullptr; }
}  // namespace vrk::cx

#endif
