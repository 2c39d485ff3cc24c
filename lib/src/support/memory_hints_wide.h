// The AVX2 form of the streaming copy of memory_hints.h, chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk::hints {

// Whether copy_pairs_wide() was built and the processor runs it.
bool wide_streams();

// copy_pairs() with 32-byte streaming stores; dst 16-byte aligned.
void copy_pairs_wide(const double* src, double* dst, std::ptrdiff_t pairs);

}  // namespace vrk::hints
