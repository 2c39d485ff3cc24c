// Whole transforms as one packed body (packed_codelet.h), compiled with the
// codelets (codelets_avx2.cpp): theirs, and in the wide build those of the
// two-pass lengths that run faster so.
#pragma once

#include "kernel_table.h"

namespace vrk::cx {
inline namespace VREK_ISA {

// One transform of N on packed values (N divisible by four), and the form
// that asks for the next transform's input as it runs (CodeletAheadFn).
template <int N, int Dir>
void packed_whole(const void* in, void* out);
template <int N, int Dir>
void packed_whole_ahead(const void* in, void* out, const void* next);

}  // namespace VREK_ISA
}  // namespace vrk::cx
