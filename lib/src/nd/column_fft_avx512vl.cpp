// 256 = 16 x 16.  The first pass reads rows j + 16 m of four columns, takes
// the 16-point transforms over m, multiplies by the twiddles and leaves the
// result in the buffer; the second takes the 16-point transforms over j and
// writes rows k + 16 k2.  Complex values stay interleaved: the lanes of a
// register are four columns at one row, so that each twiddle is one
// broadcast for all of them.
//
// Rows 4 KB apart share their first-level cache sets, and four columns are
// one cache line per row: written one block of four columns at a time, the
// stores to one set outran its ways, and the pass took five times as long
// as on rows spaced otherwise.  So the second pass runs up to eight blocks
// for each k and stages their results, then writes each row's eight lines
// together, one line to each of eight sets.
#include "nd/column_fft.h"

// Compiled with the AVX-512 flags by the build; without them, the fallback below.
#if defined(__AVX512F__) && defined(__AVX512DQ__) && !defined(VREK_PORTABLE_KERNELS)
#include <immintrin.h>

#include "complex/kernel_table.h"
#include "complex/roots.h"

namespace vrk::nd {

namespace {

using V = __m512d;

constexpr int kLen = 256;
constexpr int kRadix = 16;
constexpr int kMaxBlocks = static_cast<int>(kMaxColumns / kColumnLanes);
constexpr int kDoublesPerBlock = 2 * static_cast<int>(kColumnLanes);

// (re, im) of exp(sign 2 pi i k / n), sign -1 forward.
struct Roots {
    double w16[kRadix][2];            // [k]: k / 16
    double w256[kRadix][kRadix][2];  // [j][k]: j k / 256
};

struct Tables {
    Roots dir[2];  // forward, backward
};

void put(double (&w)[2], long long k, long long n, long long sign) {
    const cx::C r = cx::unit_root(((sign * k) % n + n) % n, n);
    w[0] = r.r;
    w[1] = r.i;
}

Tables make_tables() {
    Tables t;
    for (int d = 0; d < 2; ++d) {
        const long long sign = d == 0 ? -1 : 1;
        for (int k = 0; k < kRadix; ++k) put(t.dir[d].w16[k], k, kRadix, sign);
        for (int j = 0; j < kRadix; ++j)
            for (int k = 0; k < kRadix; ++k) put(t.dir[d].w256[j][k], j * k, kLen, sign);
    }
    return t;
}

const Roots& roots(bool forward) {
    static const Tables t = make_tables();
    return t.dir[forward ? 0 : 1];
}

[[gnu::always_inline]] inline V times(V x, const double (&w)[2]) {
    const V swapped = _mm512_shuffle_pd(x, x, 0x55);
    return _mm512_fmaddsub_pd(x, _mm512_set1_pd(w[0]), _mm512_mul_pd(swapped, _mm512_set1_pd(w[1])));
}

// x times -i (forward) or +i (backward).
template <bool Fwd>
[[gnu::always_inline]] inline V quarter(V x) {
    const V swapped = _mm512_shuffle_pd(x, x, 0x55);
    const V sign = Fwd ? _mm512_set_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0)
                       : _mm512_set_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0);
    return _mm512_xor_pd(swapped, sign);
}

template <bool Fwd>
[[gnu::always_inline]] inline void dft4(V& a0, V& a1, V& a2, V& a3) {
    const V s0 = _mm512_add_pd(a0, a2), d0 = _mm512_sub_pd(a0, a2);
    const V s1 = _mm512_add_pd(a1, a3), d1 = quarter<Fwd>(_mm512_sub_pd(a1, a3));
    a0 = _mm512_add_pd(s0, s1);
    a2 = _mm512_sub_pd(s0, s1);
    a1 = _mm512_add_pd(d0, d1);
    a3 = _mm512_sub_pd(d0, d1);
}

// Where dft16 leaves output k.
constexpr int at(int k) { return 4 * (k % 4) + k / 4; }

// 16 points in place as 4 x 4 (n = 4 n1 + n2, k = k1 + 4 k2); output k
// ends in x[at(k)].  The loops unroll so that x stays in registers.
template <bool Fwd>
[[gnu::always_inline]] inline void dft16(V (&x)[kRadix], const Roots& w) {
#pragma GCC unroll 4
    for (int n2 = 0; n2 < 4; ++n2) dft4<Fwd>(x[n2], x[4 + n2], x[8 + n2], x[12 + n2]);
#pragma GCC unroll 4
    for (int n2 = 1; n2 < 4; ++n2)
#pragma GCC unroll 4
        for (int k1 = 1; k1 < 4; ++k1) {
            V& v = x[n2 + 4 * k1];
            v = n2 * k1 == 4 ? quarter<Fwd>(v) : times(v, w.w16[n2 * k1]);
        }
#pragma GCC unroll 4
    for (int k1 = 0; k1 < 4; ++k1) dft4<Fwd>(x[4 * k1], x[4 * k1 + 1], x[4 * k1 + 2], x[4 * k1 + 3]);
}

// First pass of one block of four columns into buf (256 registers' worth,
// row k j at k * 16 + j).
template <bool Fwd>
void first_pass(const double* in, std::int64_t is, double* buf, const Roots& w) {
    V x[kRadix];
    for (int j = 0; j < kRadix; ++j) {
#pragma GCC unroll 16
        for (int m = 0; m < kRadix; ++m) x[m] = _mm512_loadu_pd(in + (j + kRadix * m) * is);
        dft16<Fwd>(x, w);
        _mm512_store_pd(buf + j * kDoublesPerBlock, x[0]);
#pragma GCC unroll 16
        for (int k = 1; k < kRadix; ++k)
            _mm512_store_pd(buf + (k * kRadix + j) * kDoublesPerBlock, times(x[at(k)], w.w256[j][k]));
    }
}

// Blocks [0, blocks) of four columns; in and out advance by a block in
// steps of kDoublesPerBlock doubles, is and os are in doubles.
template <bool Fwd>
void run_blocks(const double* in, std::int64_t is, double* out, std::int64_t os, int blocks, double* buf,
                const Roots& w) {
    constexpr int kBlockDoubles = kLen * kDoublesPerBlock;
    for (int b = 0; b < blocks; ++b) first_pass<Fwd>(in + b * kDoublesPerBlock, is, buf + b * kBlockDoubles, w);
    alignas(64) V stage[kRadix][kMaxBlocks];
    V x[kRadix];
    for (int k = 0; k < kRadix; ++k) {
        for (int b = 0; b < blocks; ++b) {
            const double* src = buf + b * kBlockDoubles + k * kRadix * kDoublesPerBlock;
#pragma GCC unroll 16
            for (int j = 0; j < kRadix; ++j) x[j] = _mm512_load_pd(src + j * kDoublesPerBlock);
            dft16<Fwd>(x, w);
#pragma GCC unroll 16
            for (int k2 = 0; k2 < kRadix; ++k2) stage[k2][b] = x[at(k2)];
        }
        for (int k2 = 0; k2 < kRadix; ++k2) {
            double* row = out + (k + kRadix * k2) * os;
            for (int b = 0; b < blocks; ++b) _mm512_storeu_pd(row + b * kDoublesPerBlock, stage[k2][b]);
        }
    }
}

}  // namespace

bool have_column_fft(std::int64_t n) { return n == kLen && cx::cpu_has_avx512vl(); }

std::int64_t column_fft_buffer_bytes() { return kMaxColumns * kLen * static_cast<std::int64_t>(sizeof(vrek_complex)); }

void column_fft_256(const vrek_complex* in, std::int64_t is, vrek_complex* out, std::int64_t os, std::int64_t count,
                    int dir, void* buffer) {
    const bool fwd = dir == VREK_FORWARD;
    const Roots& w = roots(fwd);
    const int blocks = static_cast<int>(count / kColumnLanes);
    const double* src = reinterpret_cast<const double*>(in);
    double* dst = reinterpret_cast<double*>(out);
    double* buf = static_cast<double*>(buffer);
    if (fwd)
        run_blocks<true>(src, 2 * is, dst, 2 * os, blocks, buf, w);
    else
        run_blocks<false>(src, 2 * is, dst, 2 * os, blocks, buf, w);
}

}  // namespace vrk::nd

#else

namespace vrk::nd {
bool have_column_fft(std::int64_t) { return false; }
std::int64_t column_fft_buffer_bytes() { return 0; }
void column_fft_256(const vrek_complex*, std::int64_t, vrek_complex*, std::int64_t, std::int64_t, int, void*) {}
}  // namespace vrk::nd

#endif
