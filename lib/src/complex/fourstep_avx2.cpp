// The large-transform loops compiled for AVX2/FMA, chosen at run time.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__AVX2__) && defined(__FMA__) && !defined(VREK_PORTABLE_KERNELS)
#include <immintrin.h>
#define VREK_ISA isa_avx2
#include "fourstep_kernels.h"

namespace vrk::cx {
inline namespace isa_avx2 {

namespace {

inline const double* dp(const C* p) { return reinterpret_cast<const double*>(p); }
inline double* dp(C* p) { return reinterpret_cast<double*>(p); }

// One cache line into all levels.  Not _mm_prefetch: the compiler counts a
// loop of prefetches and nothing else as dead code and deletes it.
inline void prefetch_line(const C* p) { asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(p))); }

// The cache lines of one row of a group, b blocks wide: on unit strides
// one per block and the row's last element, for rows that do not start on
// a line (an array from malloc starts 16 bytes into one).
void prefetch_row(const C* p, std::ptrdiff_t col_stride, int b) {
    if (col_stride == 1) {
        for (int c = 0; c < b; ++c) prefetch_line(p + 4 * c);
        prefetch_line(p + 4 * b - 1);
    } else {
        for (int e = 0; e < 4 * b; ++e) prefetch_line(p + e * col_stride);
    }
}

}  // namespace

void gather_group_avx2(const C* data, std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, int b,
                       std::ptrdiff_t rows, cplx<V4>* blocks, std::ptrdiff_t block_dist, std::ptrdiff_t ahead) {
    for (std::ptrdiff_t j = 0; j < rows; ++j) {
        const C* row = data + j * row_stride;
        if (ahead > 0 && j + ahead < rows) prefetch_row(row + ahead * row_stride, col_stride, b);
        for (int c = 0; c < b; ++c) {
            const C* p = row + 4 * c * col_stride;
            __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(dp(p))), _mm_loadu_pd(dp(p + col_stride)), 1);
            __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(dp(p + 2 * col_stride))),
                                              _mm_loadu_pd(dp(p + 3 * col_stride)), 1);
            __m256d re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), 0xD8);
            __m256d im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), 0xD8);
            blocks[c * block_dist + j] = {re, im};
        }
    }
}

void scatter_group_avx2(const cplx<V4>* blocks, std::ptrdiff_t block_dist, int b, std::ptrdiff_t rows, C* data,
                        std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, const C* next, int next_b) {
    for (std::ptrdiff_t j = 0; j < rows; ++j) {
        C* row = data + j * row_stride;
        if (next) prefetch_row(next + j * row_stride, col_stride, next_b);
        for (int c = 0; c < b; ++c) {
            const cplx<V4>& v = blocks[c * block_dist + j];
            __m256d re = _mm256_permute4x64_pd(v.r, 0xD8), im = _mm256_permute4x64_pd(v.i, 0xD8);
            __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
            C* p = row + 4 * c * col_stride;
            if (col_stride == 1) {
                _mm256_storeu_pd(dp(p), lo);
                _mm256_storeu_pd(dp(p + 2), hi);
            } else {
                _mm_storeu_pd(dp(p), _mm256_castpd256_pd128(lo));
                _mm_storeu_pd(dp(p + col_stride), _mm256_extractf128_pd(lo, 1));
                _mm_storeu_pd(dp(p + 2 * col_stride), _mm256_castpd256_pd128(hi));
                _mm_storeu_pd(dp(p + 3 * col_stride), _mm256_extractf128_pd(hi, 1));
            }
        }
    }
}

// Streaming the rows of A saves reading each line before it is written
// over, for an A that leaves the cache before pass 2 reads it anyway.  The
// rows asked for ahead go one every `every` elements, evenly over the loop.
void twiddle_rows_avx2(const cplx<V4>* block, const cplx<V4>* near, const cplx<V4>* far, int qbits,
                       std::ptrdiff_t count, C* dst, std::ptrdiff_t row_dist, std::ptrdiff_t col_stride, bool stream,
                       const RowsAhead& ahead) {
    const bool streams = stream && col_stride == 1 && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0;
    const std::ptrdiff_t mask = (std::ptrdiff_t{1} << qbits) - 1;
    const std::ptrdiff_t wanted = ahead.data ? ahead.last - ahead.first : 0;
    const std::ptrdiff_t every = wanted > 0 ? std::max<std::ptrdiff_t>(count / wanted, 1) : count + 1;
    std::ptrdiff_t next = ahead.first, due = 0;
    double* d0 = dp(dst);
    double* d1 = dp(dst + row_dist);
    double* d2 = dp(dst + 2 * row_dist);
    double* d3 = dp(dst + 3 * row_dist);
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        if (k == due && next < ahead.last) {
            prefetch_row(ahead.data + next * ahead.row_stride, ahead.col_stride, ahead.b);
            ++next;
            due += every;
        }
        const cplx<V4> v = mul4(block[k], mul4(near[k & mask], far[k >> qbits]));
        // (r0 i0 r2 i2) and (r1 i1 r3 i3)
        const __m256d even = _mm256_unpacklo_pd(v.r, v.i), odd = _mm256_unpackhi_pd(v.r, v.i);
        if (streams) {
            _mm_stream_pd(d0 + 2 * k * col_stride, _mm256_castpd256_pd128(even));
            _mm_stream_pd(d1 + 2 * k * col_stride, _mm256_castpd256_pd128(odd));
            _mm_stream_pd(d2 + 2 * k * col_stride, _mm256_extractf128_pd(even, 1));
            _mm_stream_pd(d3 + 2 * k * col_stride, _mm256_extractf128_pd(odd, 1));
        } else {
            _mm_storeu_pd(d0 + 2 * k * col_stride, _mm256_castpd256_pd128(even));
            _mm_storeu_pd(d1 + 2 * k * col_stride, _mm256_castpd256_pd128(odd));
            _mm_storeu_pd(d2 + 2 * k * col_stride, _mm256_extractf128_pd(even, 1));
            _mm_storeu_pd(d3 + 2 * k * col_stride, _mm256_extractf128_pd(odd, 1));
        }
    }
    if (streams) _mm_sfence();
}

namespace {

// Four table entries side by side: lane l of each field from entry l.
struct RootsDD4 {
    __m256d re, im, re_lo, im_lo;
};

inline RootsDD4 load_roots(const RootDD* t, long long i0, long long i1, long long i2, long long i3) {
    static_assert(sizeof(RootDD) == 4 * sizeof(double));
    const __m256d a = _mm256_loadu_pd(&t[i0].re), b = _mm256_loadu_pd(&t[i1].re);
    const __m256d c = _mm256_loadu_pd(&t[i2].re), d = _mm256_loadu_pd(&t[i3].re);
    const __m256d ab_lo = _mm256_unpacklo_pd(a, b), ab_hi = _mm256_unpackhi_pd(a, b);  // a0 b0 a2 b2, a1 b1 a3 b3
    const __m256d cd_lo = _mm256_unpacklo_pd(c, d), cd_hi = _mm256_unpackhi_pd(c, d);
    return {_mm256_permute2f128_pd(ab_lo, cd_lo, 0x20), _mm256_permute2f128_pd(ab_hi, cd_hi, 0x20),
            _mm256_permute2f128_pd(ab_lo, cd_lo, 0x31), _mm256_permute2f128_pd(ab_hi, cd_hi, 0x31)};
}

// mul_dd<true> on four lanes, operation for operation.
inline cplx<V4> mul_dd4(const RootsDD4& a, const RootsDD4& b, V4 dir) {
    const V4 p1 = a.re * b.re, e1 = _mm256_fmsub_pd(a.re, b.re, p1);
    const V4 p2 = a.im * b.im, e2 = _mm256_fmsub_pd(a.im, b.im, p2);
    const V4 p3 = a.re * b.im, e3 = _mm256_fmsub_pd(a.re, b.im, p3);
    const V4 p4 = a.im * b.re, e4 = _mm256_fmsub_pd(a.im, b.re, p4);
    const V4 s = p1 - p2, bs = s - p1, es = (p1 - (s - bs)) + (-p2 - bs);
    const V4 t = p3 + p4, bt = t - p3, et = (p3 - (t - bt)) + (p4 - bt);
    const V4 cr = a.re * b.re_lo + a.re_lo * b.re - a.im * b.im_lo - a.im_lo * b.im;
    const V4 ci = a.re * b.im_lo + a.re_lo * b.im + a.im * b.re_lo + a.im_lo * b.re;
    return {s + (es + (e1 - e2) + cr), (t + (et + (e3 + e4) + ci)) * dir};
}

}  // namespace

// group_twiddles<true> with the four columns in the lanes of one vector
// instead of one at a time through memory.
void group_twiddles_avx2(const GroupTwiddles& g) {
    const SplitRoots& r = *g.roots;
    const long long mask = (1LL << r.sbits) - 1;
    const V4 dir = _mm256_set1_pd(static_cast<double>(g.dir));
    auto root4 = [&](long long k) {
        const long long e0 = g.j0 * k, e1 = e0 + k, e2 = e1 + k, e3 = e2 + k;
        return mul_dd4(load_roots(r.hi, e0 >> r.sbits, e1 >> r.sbits, e2 >> r.sbits, e3 >> r.sbits),
                       load_roots(r.lo, e0 & mask, e1 & mask, e2 & mask, e3 & mask), dir);
    };
    const long long near_count = 1LL << g.qbits;
    for (long long kl = 0; kl < near_count; ++kl) g.near[kl] = root4(kl);
    for (long long kh = 0; kh < g.far_count; ++kh) g.far[kh] = root4(kh << g.qbits);
}

}  // namespace isa_avx2

FourStepKernels avx2_fourstep_kernels() {
    return {group_twiddles_avx2, twiddle_rows_avx2, gather_group_avx2, scatter_group_avx2};
}

}  // namespace vrk::cx

#else

#include "fourstep_kernels.h"

namespace vrk::cx {
FourStepKernels avx2_fourstep_kernels() { return base_fourstep_kernels(); }
}  // namespace vrk::cx

#endif
