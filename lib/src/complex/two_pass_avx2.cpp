// The AVX2/FMA form of two codelet passes for one transform.  Four columns
// at a time go into vector lanes as separate real and imaginary parts (the
// in-lane unpack leaves them in the order 0, 2, 1, 3), so that the codelets
// spend no shuffles on quarter turns; a 4x4 transpose per four rows turns
// them into lanes of rows for the second pass, in that order again, so that
// the same unpack puts the results back as neighbours.
#include <cstddef>

#if defined(__AVX2__) && defined(__FMA__) && !defined(VREK_PORTABLE_KERNELS)
#define VREK_ISA isa_avx2
#include <immintrin.h>

#include "two_pass.h"

namespace vrk::cx {
inline namespace isa_avx2 {

// Not in an anonymous namespace: the templates below use them.
inline constexpr int kTwoPassLaneOffset[4] = {0, 2, 1, 3};

// w^(m r) for the lanes m = 4g + kTwoPassLaneOffset[l] of column group g.
template <int R, int M>
struct TwoPassLaneRoots {
    alignas(32) double re[M / 4][R][4];
    alignas(32) double im[M / 4][R][4];
    constexpr TwoPassLaneRoots() : re{}, im{} {
        for (int g = 0; g < M / 4; ++g)
            for (int r = 0; r < R; ++r)
                for (int l = 0; l < 4; ++l) {
                    const Root w = codelet_root(static_cast<long long>(4 * g + kTwoPassLaneOffset[l]) * r, R * M);
                    re[g][r][l] = w.r;
                    im[g][r][l] = w.i;
                }
    }
};
template <int R, int M>
inline constexpr TwoPassLaneRoots<R, M> kTwoPassLaneRoots{};

using Z4 = cplx<V4>;

template <int Dir>
VREK_ALWAYS_INLINE Z4 twiddle_lanes(const Z4& y, const double* wr_p, const double* wi_p) {
    const __m256d wr = _mm256_load_pd(wr_p), wi = _mm256_load_pd(wi_p);
    if constexpr (Dir > 0)
        return {_mm256_fmsub_pd(y.r, wr, _mm256_mul_pd(y.i, wi)), _mm256_fmadd_pd(y.r, wi, _mm256_mul_pd(y.i, wr))};
    else
        return {_mm256_fmadd_pd(y.r, wr, _mm256_mul_pd(y.i, wi)), _mm256_fmsub_pd(y.i, wr, _mm256_mul_pd(y.r, wi))};
}

// Columns of a[0..3]'s lanes: out[l] = (a0[l], a1[l], a2[l], a3[l]).
VREK_ALWAYS_INLINE void transpose_lanes4(__m256d a0, __m256d a1, __m256d a2, __m256d a3, __m256d* out) {
    const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
    const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
    out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

template <int R, int M, int Dir>
void two_pass_single(const void* in, void* out) {
    static_assert(R % 4 == 0 && M % 4 == 0);
    const double* src = static_cast<const double*>(in);
    double* dst = static_cast<double*>(out);
    constexpr const TwoPassLaneRoots<R, M>& roots = kTwoPassLaneRoots<R, M>;
    // rows[m][h]: the real, then the imaginary parts of rows 4h + (0, 2, 1, 3) at column m.
    alignas(32) double rows[M][R / 4][8];
    for (int g = 0; g < M / 4; ++g) {
        Z4 y[R];
        static_for<R>([&](auto a) {
            const double* p = src + 2 * (4 * g + M * a);
            const __m256d lo = _mm256_loadu_pd(p), hi = _mm256_loadu_pd(p + 4);
            y[a] = {_mm256_unpacklo_pd(lo, hi), _mm256_unpackhi_pd(lo, hi)};
        });
        dft<R, Dir>(y);
        static_for<R - 1>([&](auto ri) {
            constexpr int r = ri + 1;
            y[r] = twiddle_lanes<Dir>(y[r], roots.re[g][r], roots.im[g][r]);
        });
        static_for<R / 4>([&](auto h) {
            __m256d re[4], im[4];
            transpose_lanes4(y[4 * h].r, y[4 * h + 2].r, y[4 * h + 1].r, y[4 * h + 3].r, re);
            transpose_lanes4(y[4 * h].i, y[4 * h + 2].i, y[4 * h + 1].i, y[4 * h + 3].i, im);
            static_for<4>([&](auto l) {
                double* block = rows[4 * g + kTwoPassLaneOffset[l]][h];
                _mm256_store_pd(block, re[l]);
                _mm256_store_pd(block + 4, im[l]);
            });
        });
    }
    for (int h = 0; h < R / 4; ++h) {
        Z4 z[M];
        static_for<M>([&](auto m) { z[m] = {_mm256_load_pd(rows[m][h]), _mm256_load_pd(rows[m][h] + 4)}; });
        dft<M, Dir>(z);
        static_for<M>([&](auto b) {
            double* p = dst + 2 * (R * b + 4 * h);
            _mm256_storeu_pd(p, _mm256_unpacklo_pd(z[b].r, z[b].i));
            _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(z[b].r, z[b].i));
        });
    }
}

}  // namespace isa_avx2

CodeletKernels avx2_two_pass_kernels(int n) { return two_pass_catalog(n); }

}  // namespace vrk::cx

#else

#include "kernel_table.h"

namespace vrk::cx {
CodeletKernels avx2_two_pass_kernels(int n) { return base_two_pass_kernels(n); }
}  // namespace vrk::cx

#endif
