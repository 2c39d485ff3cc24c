// Streaming copies for the shared-memory exchanges.
#include "mpi/stream_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(VREK_PORTABLE_KERNELS)
#include <emmintrin.h>
#define VREK_STREAM_STORES 1
#endif

namespace vrk::mpi {

void stream_copy(void* dst, const void* src, std::size_t bytes) {
#ifdef VREK_STREAM_STORES
    // _mm_stream_pd faults on an address that is not 16-byte aligned, so dst is tested; src may
    // lie anywhere, as its loads are unaligned ones.
    if (reinterpret_cast<std::uintptr_t>(dst) % 16 == 0 && bytes % 16 == 0) {
        auto* d = static_cast<double*>(dst);
        const auto* s = static_cast<const double*>(src);
        const std::size_t n = bytes / sizeof(double);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m128d a = _mm_loadu_pd(s + i), b = _mm_loadu_pd(s + i + 2);
            const __m128d c = _mm_loadu_pd(s + i + 4), e = _mm_loadu_pd(s + i + 6);
            _mm_stream_pd(d + i, a);
            _mm_stream_pd(d + i + 2, b);
            _mm_stream_pd(d + i + 4, c);
            _mm_stream_pd(d + i + 6, e);
        }
        // The size test above makes n even, so pairs end exactly at n: 112 bytes give n = 14, one
        // round of eight, then pairs at 8, 10 and 12.
        for (; i < n; i += 2) _mm_stream_pd(d + i, _mm_loadu_pd(s + i));
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

void stream_fence() {
#ifdef VREK_STREAM_STORES
    // Streaming stores are weakly ordered; the fence makes this thread's earlier ones visible
    // before any store that follows it.
    _mm_sfence();
#endif
}

}  // namespace vrk::mpi
