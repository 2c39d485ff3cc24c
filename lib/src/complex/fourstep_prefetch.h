// Prefetches of the large-transform loops (fourstep_avx2.cpp and
// fourstep_columns_avx512vl.cpp), inside each SIMD file's own namespace.
#pragma once

#include "cplx.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// One cache line into all levels.  Not _mm_prefetch: the compiler counts a
// loop of prefetches and nothing else as dead code and deletes it.
inline void prefetch_line(const C* p) { asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(p))); }

// The lines of count consecutive values from p: one per four values and
// the last value's, for runs that do not start on a line (an array from
// malloc starts 16 bytes into one).
inline void prefetch_run(const C* p, int count) {
    for (int c = 0; c < count; c += 4) prefetch_line(p + c);
    prefetch_line(p + count - 1);
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
