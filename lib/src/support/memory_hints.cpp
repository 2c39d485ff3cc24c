#include "memory_hints.h"

#include "memory_hints_wide.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vrk::hints {

namespace {

// Output beyond this does not stay in the last-level cache share of one
// process on the machines we tune for (32 MB shared); fixed, since virtual
// machines report the host's cache instead.
constexpr double kStreamFromBytes = 16.0 * 1024 * 1024;
constexpr std::size_t kLine = 64;

}  // namespace

bool worth_streaming(double bytes) { return bytes > kStreamFromBytes; }

bool aligned_for_stream(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

void copy_pairs(const double* src, double* dst, std::ptrdiff_t pairs) {
    static const bool wide = wide_streams();
    if (wide) {
        copy_pairs_wide(src, dst, pairs);
        return;
    }
#if defined(__SSE2__)
    for (std::ptrdiff_t k = 0; k < pairs; ++k) _mm_stream_pd(dst + 2 * k, _mm_loadu_pd(src + 2 * k));
#else
    std::memcpy(dst, src, static_cast<std::size_t>(pairs) * 2 * sizeof(double));
#endif
}

void prefetch(const void* p, std::size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(c + at, 0, 3);
}

void fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace vrk::hints
