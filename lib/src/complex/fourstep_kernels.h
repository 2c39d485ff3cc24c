// The inner loops of the large-transform form, as templates that each
// instruction-set file instantiates in its own inline namespace: the
// twiddles of one group of columns (four, or eight where the 512-bit
// kernels run: one per lane of V), built from two small tables, and their
// product with the group's transformed columns on the way out.
#pragma once

#include <cstddef>

#include "cplx.h"

namespace vrk::cx {

// exp(+2 pi i k / n) as a double-double: the value and the rest, so that a
// product of two of them rounds once.
struct RootDD {
    double re, im, re_lo, im_lo;
};

// w^e = hi[e >> sbits] * lo[e & (2^sbits - 1)] for 0 <= e < n.
struct SplitRoots {
    const RootDD* hi;
    const RootDD* lo;
    int sbits;
};

// Twiddles of columns j0 .. j0 + lanes - 1 (one lane each),
// exp(dir 2 pi i j k2 / n) for k2 = kh 2^qbits + kl: near[kl] (kl < 2^qbits)
// holds the factor of kl and far[kh] (kh < far_count) that of kh 2^qbits.
template <class V>
struct GroupTwiddles {
    const SplitRoots* roots;
    long long j0;
    int qbits;
    long long far_count;
    int dir;
    cplx<V>* near;
    cplx<V>* far;
};

// Rows first .. last - 1 of a later gather (b blocks wide, at data +
// j * row_stride), for a loop to ask for while it runs.
struct RowsAhead {
    const C* data = nullptr;
    std::ptrdiff_t row_stride = 0, col_stride = 0;
    int b = 0;
    std::ptrdiff_t first = 0, last = 0;
};

// The kernels on blocks of V, one lane per column.
template <class V>
struct FourStepKernels {
    void (*group_twiddles)(const GroupTwiddles<V>& g);
    // dst[l * row_dist + k * col_stride] = lane l of block[k] * near[k & mask] * far[k >> qbits],
    // k < count: the twiddled columns of a group written as rows, one a
    // lane.  With `stream`, by streaming stores where the instruction set
    // has them and dst allows (then fenced before the return).  Asks for
    // the rows of `ahead` spread over the loop, where the instruction set
    // has a prefetch.
    void (*twiddle_rows)(const cplx<V>* block, const cplx<V>* near, const cplx<V>* far, int qbits,
                         std::ptrdiff_t count, C* dst, std::ptrdiff_t row_dist, std::ptrdiff_t col_stride,
                         bool stream, const RowsAhead& ahead);
    // A group of lanes * b columns (b blocks) between strided data and
    // blocks: lane l of blocks[c * block_dist + j] is element j of column
    // lanes c + l, at data[j * row_stride + (lanes c + l) * col_stride].
    // The gather asks for the row `ahead` rows on while it moves one (none
    // when 0), where the instruction set has a prefetch.
    void (*gather_group)(const C* data, std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, int b,
                         std::ptrdiff_t rows, cplx<V>* blocks, std::ptrdiff_t block_dist, std::ptrdiff_t ahead);
    // The scatter streams as twiddle_rows() does, and asks, row by row as
    // it frees the cache, for the rows of the next group's gather, next_b
    // blocks at next with the same strides (none when next is null), where
    // the instruction set has a prefetch.
    void (*scatter_group)(const cplx<V>* blocks, std::ptrdiff_t block_dist, int b, std::ptrdiff_t rows, C* data,
                          std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, bool stream, const C* next,
                          int next_b);
};

FourStepKernels<V4> base_fourstep_kernels();
FourStepKernels<V4> avx2_fourstep_kernels();
FourStepKernels<V4> avx512vl_fourstep_kernels();
// Eight columns a block, in the AVX-512 build only (null members elsewhere).
FourStepKernels<V8> avx512vl_fourstep_kernels8();

inline namespace VREK_ISA {

// The rounding error of a * b, exactly: by a fused multiply-add where the
// instruction set has one, else by Dekker's splitting (the same value).
template <bool HardFma>
inline double product_error(double a, double b, double p) {
    if constexpr (HardFma) {
        return __builtin_fma(a, b, -p);
    } else {
        constexpr double split = 134217729.0;  // 2^27 + 1
        const double ca = split * a, ah = ca - (ca - a), al = a - ah;
        const double cb = split * b, bh = cb - (cb - b), bl = b - bh;
        return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    }
}

// a * b rounded once: the products of the high parts exactly, the cross
// terms with the low parts added before the one rounding.
template <bool HardFma>
inline void mul_dd(const RootDD& a, const RootDD& b, double& re, double& im) {
    const double p1 = a.re * b.re, e1 = product_error<HardFma>(a.re, b.re, p1);
    const double p2 = a.im * b.im, e2 = product_error<HardFma>(a.im, b.im, p2);
    const double p3 = a.re * b.im, e3 = product_error<HardFma>(a.re, b.im, p3);
    const double p4 = a.im * b.re, e4 = product_error<HardFma>(a.im, b.re, p4);
    // p1 - p2 and p3 + p4 with their rounding errors (two-sum)
    const double s = p1 - p2, bs = s - p1, es = (p1 - (s - bs)) + (-p2 - bs);
    const double t = p3 + p4, bt = t - p3, et = (p3 - (t - bt)) + (p4 - bt);
    const double cr = a.re * b.re_lo + a.re_lo * b.re - a.im * b.im_lo - a.im_lo * b.im;
    const double ci = a.re * b.im_lo + a.re_lo * b.im + a.im * b.re_lo + a.im_lo * b.re;
    re = s + (es + (e1 - e2) + cr);
    im = t + (et + (e3 + e4) + ci);
}

template <bool HardFma>
inline void root_at(const SplitRoots& r, long long e, int dir, double& re, double& im) {
    mul_dd<HardFma>(r.hi[e >> r.sbits], r.lo[e & ((1LL << r.sbits) - 1)], re, im);
    im *= dir;
}

template <bool HardFma, class V>
void group_twiddles(const GroupTwiddles<V>& g) {
    const long long near_count = 1LL << g.qbits;
    for (int l = 0; l < Lanes<V>::count; ++l) {
        const long long j = g.j0 + l;
        // Through locals: a vector lane cannot bind to a reference.
        double re, im;
        for (long long kl = 0; kl < near_count; ++kl) {
            root_at<HardFma>(*g.roots, j * kl, g.dir, re, im);
            g.near[kl].r[l] = re;
            g.near[kl].i[l] = im;
        }
        for (long long kh = 0; kh < g.far_count; ++kh) {
            root_at<HardFma>(*g.roots, j * (kh << g.qbits), g.dir, re, im);
            g.far[kh].r[l] = re;
            g.far[kh].i[l] = im;
        }
    }
}

template <class V>
void twiddle_rows(const cplx<V>* block, const cplx<V>* near, const cplx<V>* far, int qbits, std::ptrdiff_t count,
                  C* dst, std::ptrdiff_t row_dist, std::ptrdiff_t col_stride, bool /*stream*/,
                  const RowsAhead& /*ahead*/) {
    const std::ptrdiff_t mask = (std::ptrdiff_t{1} << qbits) - 1;
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const cplx<V> v = mul_data(block[k], mul_data(near[k & mask], far[k >> qbits]));
        C* p = dst + k * col_stride;
        for (int l = 0; l < Lanes<V>::count; ++l) p[l * row_dist] = {v.r[l], v.i[l]};
    }
}

template <class V>
void gather_group(const C* data, std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, int b, std::ptrdiff_t rows,
                  cplx<V>* blocks, std::ptrdiff_t block_dist, std::ptrdiff_t /*ahead*/) {
    constexpr int lanes = Lanes<V>::count;
    for (std::ptrdiff_t j = 0; j < rows; ++j)
        for (int c = 0; c < b; ++c) {
            cplx<V>& v = blocks[c * block_dist + j];
            for (int l = 0; l < lanes; ++l) {
                const C& x = data[j * row_stride + (lanes * c + l) * col_stride];
                v.r[l] = x.r;
                v.i[l] = x.i;
            }
        }
}

template <class V>
void scatter_group(const cplx<V>* blocks, std::ptrdiff_t block_dist, int b, std::ptrdiff_t rows, C* data,
                   std::ptrdiff_t row_stride, std::ptrdiff_t col_stride, bool /*stream*/, const C* /*next*/,
                   int /*next_b*/) {
    constexpr int lanes = Lanes<V>::count;
    for (std::ptrdiff_t j = 0; j < rows; ++j)
        for (int c = 0; c < b; ++c) {
            const cplx<V>& v = blocks[c * block_dist + j];
            for (int l = 0; l < lanes; ++l) data[j * row_stride + (lanes * c + l) * col_stride] = {v.r[l], v.i[l]};
        }
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
