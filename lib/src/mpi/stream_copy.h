// Copies whose destination is not read again soon: the exchanges move far
// more than the caches hold, and stores that bypass them save the read of
// each destination line before it is written.
#pragma once

#include <cstddef>

namespace vrk::mpi {

// memcpy of whole 16-byte elements, with streaming stores where the
// destination is 16-byte aligned.  Their order against other processes'
// reads needs stream_fence before the next synchronisation.
void stream_copy(void* dst, const void* src, std::size_t bytes);
void stream_fence();

}  // namespace vrk::mpi
