// The split steps of even-length real transforms on unit-stride spectra,
// four frequencies k0..k0+3 at a time with their mirrors m-k0..m-k0-3.
// Inside a block the values are held as separate real and imaginary
// vectors in the order k0, k0+2, k0+1, k0+3 that in-lane unpacking gives,
// so that the arithmetic needs no shuffles; the twiddles are stored in that
// order.  The scalar code in real_engine.cpp finishes whatever is left and
// serves other strides.
#include "split.h"

#include "memory.h"

// Compiled with -mavx2 -mfma by the build; without them, the fallback below.
#if defined(__AVX2__) && defined(__FMA__) && !defined(VREK_PORTABLE_KERNELS)
#include <immintrin.h>

#include "split_pairs_avx2.h"

namespace vrk::real {

namespace {

inline const double* dp(const void* p) { return static_cast<const double*>(p); }
inline double* dp(void* p) { return static_cast<double*>(p); }

inline __m256d swap_halves(__m256d v) { return _mm256_permute2f128_pd(v, v, 1); }
// Between natural order and the block order, and between reversed order
// and the block order (each map is its own inverse).
inline __m256d from_natural(__m256d v) { return _mm256_permute4x64_pd(v, 0xD8); }
inline __m256d from_reversed(__m256d v) { return _mm256_permute4x64_pd(v, 0x27); }

// Complex values z[k0..k0+3] in block order.
inline Soa load_block(const vrek_complex* z) {
    __m256d a = _mm256_loadu_pd(dp(z)), b = _mm256_loadu_pd(dp(z + 2));
    return {_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b)};
}
// Complex values z[top], z[top-1], z[top-2], z[top-3] in block order.
inline Soa load_mirror(const vrek_complex* z, i64 top) {
    __m256d lo = _mm256_loadu_pd(dp(z + top - 3)), hi = _mm256_loadu_pd(dp(z + top - 1));
    return {swap_halves(_mm256_unpacklo_pd(hi, lo)), swap_halves(_mm256_unpackhi_pd(hi, lo))};
}
inline void store_block(vrek_complex* z, Soa v) {
    _mm256_storeu_pd(dp(z), _mm256_unpacklo_pd(v.re, v.im));
    _mm256_storeu_pd(dp(z + 2), _mm256_unpackhi_pd(v.re, v.im));
}
inline void store_mirror(vrek_complex* z, i64 top, Soa v) {
    _mm256_storeu_pd(dp(z + top - 1), swap_halves(_mm256_unpacklo_pd(v.re, v.im)));
    _mm256_storeu_pd(dp(z + top - 3), swap_halves(_mm256_unpackhi_pd(v.re, v.im)));
}

// Frequencies k0.. (lo) and m-k0.. (hi) of the forward split.
inline void forward_block(const vrek_complex* z, const double* tw, i64 m, i64 k0, Soa& lo, Soa& hi) {
    split_pairs(load_block(z + k0), load_mirror(z, m - k0), _mm256_loadu_pd(tw), _mm256_loadu_pd(tw + 4), lo, hi);
}

// Backward: the half-length input at k0.. and m-k0.. from the frequencies
// a at k0.. and c at m-k0.., all in block order.
inline void backward_block(Soa a, Soa c, const double* tw, i64 m, i64 k0, vrek_complex* z) {
    Soa lo, hi;
    join_pairs(a, c, _mm256_loadu_pd(tw), _mm256_loadu_pd(tw + 4), lo, hi);
    store_block(z + k0, lo);
    store_mirror(z, m - k0, hi);
}

}  // namespace

double* make_split_twiddles(const cx::C* tw, i64 m) {
    const i64 blocks = split_blocks(m);
    if (blocks == 0) return nullptr;
    auto* t = static_cast<double*>(vrek_malloc(sizeof(double) * 8 * static_cast<std::size_t>(blocks)));
    arrange_split_twiddles(tw, m, t);
    return t;
}

i64 split_forward_halfcomplex_avx2(const vrek_complex* z, const double* tw, i64 m, double* p) {
    const i64 n = 2 * m;
    i64 k = 1;
    for (; split_block_fits(k, m); k += 4, tw += 8) {
        Soa lo, hi;
        forward_block(z, tw, m, k, lo, hi);
        _mm256_storeu_pd(p + k, from_natural(lo.re));
        _mm256_storeu_pd(p + n - k - 3, from_reversed(lo.im));
        _mm256_storeu_pd(p + m - k - 3, from_reversed(hi.re));
        _mm256_storeu_pd(p + m + k, from_natural(hi.im));
    }
    return k;
}

i64 split_forward_complex_avx2(const vrek_complex* z, const double* tw, i64 m, vrek_complex* p) {
    i64 k = 1;
    for (; split_block_fits(k, m); k += 4, tw += 8) {
        Soa lo, hi;
        forward_block(z, tw, m, k, lo, hi);
        store_block(p + k, lo);
        store_mirror(p, m - k, hi);
    }
    return k;
}

i64 join_backward_halfcomplex_avx2(const double* p, const double* tw, i64 m, vrek_complex* z) {
    const i64 n = 2 * m;
    i64 k = 1;
    for (; split_block_fits(k, m); k += 4, tw += 8) {
        Soa a = {from_natural(_mm256_loadu_pd(p + k)), from_reversed(_mm256_loadu_pd(p + n - k - 3))};
        Soa c = {from_reversed(_mm256_loadu_pd(p + m - k - 3)), from_natural(_mm256_loadu_pd(p + m + k))};
        backward_block(a, c, tw, m, k, z);
    }
    return k;
}

i64 join_backward_complex_avx2(const vrek_complex* p, const double* tw, i64 m, vrek_complex* z) {
    i64 k = 1;
    for (; split_block_fits(k, m); k += 4, tw += 8) backward_block(load_block(p + k), load_mirror(p, m - k), tw, m, k, z);
    return k;
}

bool have_avx2_split() { return cx::cpu_has_avx2(); }

}  // namespace vrk::real

#else

namespace vrk::real {
double* make_split_twiddles(const cx::C*, i64) { return nullptr; }
i64 split_forward_halfcomplex_avx2(const vrek_complex*, const double*, i64, double*) { return 1; }
i64 split_forward_complex_avx2(const vrek_complex*, const double*, i64, vrek_complex*) { return 1; }
i64 join_backward_halfcomplex_avx2(const double*, const double*, i64, vrek_complex*) { return 1; }
i64 join_backward_complex_avx2(const vrek_complex*, const double*, i64, vrek_complex*) { return 1; }
bool have_avx2_split() { return false; }
}  // namespace vrk::real

#endif
