// Hints for data that passes through the cache once: streaming stores for
// output far larger than the cache (an ordinary store first reads its
// target line, a streaming one does not, so a large out-of-place batch
// moves a third less data), and input asked for ahead of its use.
#pragma once

#include <cstddef>

namespace vrk::hints {

// Whether a call writing `bytes` of output should stream it: the output
// would not stay in the last-level cache anyway.
bool worth_streaming(double bytes);

// Whether p suits copy_pairs as a destination (16-byte aligned).
bool aligned_for_stream(const void* p);

// dst[0 .. 2 pairs) = src[...], dst aligned_for_stream, with streaming
// stores where the processor has them (plain stores elsewhere).
void copy_pairs(const double* src, double* dst, std::ptrdiff_t pairs);

// Orders this thread's streamed stores before its later stores: called at
// the end of any piece of work that streamed, before others may read it.
void fence();

// Asks for the cache lines of [p, p + bytes) ahead of their use.
void prefetch(const void* p, std::size_t bytes);

}  // namespace vrk::hints
