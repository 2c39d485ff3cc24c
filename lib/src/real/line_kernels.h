// Whole real lines of the even lengths up to 32, the even lengths up to
// 128 whose half has a codelet, and the powers of two from 64 to 4096 in
// one call: one contiguous line of n reals to its half-complex spectrum, or
// back.  The half-length complex transform runs in registers and, from 64
// on, the split step rides on its last radix step (forward) or on the loads
// of its first pass (backward), so the data crosses memory once and a call
// makes no further call.  in and out may coincide: every input is read
// before any output is written.
#pragma once

#include <cstdint>

namespace vrk::real {

using LineFn = void (*)(const double* in, double* out);

// Short lines, n = 2 M up to this half length M, take the half length's
// codelet and the split after it: every M up to 16 and every M with a
// codelet.  Only lone lines run them: batches run faster through the
// complex codelets vectorised across lines.
constexpr int kMaxShortHalf = 64;
// Up to this half length the half transform runs on one value a register
// and the split in scalar code; beyond it the packed codelet (M a multiple
// of four) and the split in blocks of four.  Those took 48 reals from 43 ns
// to 25, but would have taken 32 reals backward from 18 ns to 22.
constexpr int kMaxScalarHalf = 16;

// A line kernel and the name of its form for plan descriptions: "short"
// (the half length's codelet), "quarters" or "eighths" (the lanes of
// 256-bit or 512-bit vectors); which form a length takes depends on the
// build alone, and every form computes the same transform.  batches: the
// kernel also serves batches, line after line.
struct LineKernel {
    LineFn fn = nullptr;
    const char* form = nullptr;
    bool batches = true;
};

// The kernel of a line of n reals in direction dir; null fn where n has
// none or the processor lacks the instructions it needs.
LineKernel line_kernel(std::int64_t n, int dir);
// The same from each build of the vector kernels (complex/kernel_build.h),
// whatever the processor.
LineKernel avx2_line_kernel(std::int64_t n, int dir);
LineKernel avx512vl_line_kernel(std::int64_t n, int dir);

}  // namespace vrk::real
