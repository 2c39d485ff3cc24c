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

// Streaming pays once a copy outgrows a core's share of the shared cache;
// below that the next reader finds the data still cached.
inline bool worth_streaming(std::size_t bytes) { return bytes >= (std::size_t{4} << 20); }
void stream_fence();

}  // namespace vrk::mpi
