// Transforms of 256 points along neighbouring strided lines (columns) where
// they lie, without tiles: four columns side by side in each 512-bit
// register, one row of them per load, as 16 x 16 in two passes through a
// buffer.  Row k of column c lies at in[k * is + c] and goes to
// out[k * os + c]; in == out with is == os runs in place.  Call these only
// when have_column_fft(n).
#pragma once

#include <cstdint>

#include <vrek/vrek.h>

namespace vrk::nd {

// Columns in a register, and in one block of the buffer.
constexpr std::int64_t kColumnLanes = 4;
constexpr std::int64_t kMaxColumns = 32;

// True for n = 256 where the processor has AVX-512 and the build holds it.
bool have_column_fft(std::int64_t n);

// Bytes of the 64-byte aligned buffer column_fft_256 takes.
std::int64_t column_fft_buffer_bytes();

// Columns [0, count) of 256 points, count a multiple of kColumnLanes and at
// most kMaxColumns; dir is VREK_FORWARD or VREK_BACKWARD.
void column_fft_256(const vrek_complex* in, std::int64_t is, vrek_complex* out, std::int64_t os, std::int64_t count,
                    int dir, void* buffer);

}  // namespace vrk::nd
