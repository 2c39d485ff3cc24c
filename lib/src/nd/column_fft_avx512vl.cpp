// 256 = 16 x 16.  The first pass reads rows j + 16 m of four columns, takes
// the 16-point transforms over m, multiplies by the twiddles and leaves the
// result in the buffer; the second takes the 16-point transforms over j and
// writes rows k + 16 k2.  Complex values stay interleaved: the lanes of a
// register are four columns at one row (the packed values of the 512-bit
// kernels, Z4), so that each twiddle is one broadcast for all of them, and
// the 16-point transforms are the library's radix-16 butterfly.
//
// Rows 4 KB apart share their first-level cache sets, and four columns are
// one cache line per row: written one block of four columns at a time, the
// stores to one set outran its ways, and the pass took five times as long
// as on rows spaced otherwise.  So the second pass runs up to eight blocks
// for each k and stages their results, then writes each row's eight lines
// together, one line to each of eight sets.
#include "nd/column_fft.h"

// Compiled with the AVX-512 flags by the build, as the wide kernels are;
// without them, the fallback below.
#define VREK_WIDE_KERNELS 1
#include "complex/kernel_build.h"

#if defined(VREK_PACKED_QUADS)
#define VREK_ISA VREK_KERNEL_ISA
#include "complex/butterflies.h"
#include "complex/kernel_table.h"
#include "complex/packed_avx512.h"
#include "complex/roots.h"

namespace vrk::nd {

namespace {

using cx::Z4;

constexpr int kLen = 256;
constexpr int kRadix = 16;
constexpr int kMaxBlocks = static_cast<int>(kMaxColumns / kColumnLanes);

// [j][k]: exp(+2 pi i j k / 256); the backward transform multiplies by
// them, the forward one by their conjugates.
struct Twiddles {
    cx::C w[kRadix][kRadix];
};

const Twiddles& twiddles() {
    static const Twiddles t = [] {
        Twiddles m;
        for (int j = 0; j < kRadix; ++j)
            for (int k = 0; k < kRadix; ++k) m.w[j][k] = cx::unit_root(j * k, kLen);
        return m;
    }();
    return t;
}

template <int Dir>
VREK_ALWAYS_INLINE void dft16(Z4* x) {
    cx::Bfly16{}.template operator()<Dir>(x);
}

// First pass of one block of four columns into buf (row k j at k * 16 + j).
template <int Dir>
void first_pass(const cx::C* in, std::int64_t is, Z4* buf, const Twiddles& t) {
    Z4 x[kRadix];
    for (int j = 0; j < kRadix; ++j) {
#pragma GCC unroll 16
        for (int m = 0; m < kRadix; ++m) x[m] = cx::load_packed<Z4>(in + (j + kRadix * m) * is);
        dft16<Dir>(x);
        buf[j] = x[0];
#pragma GCC unroll 16
        for (int k = 1; k < kRadix; ++k) buf[k * kRadix + j] = cx::twiddle<Dir>(x[k], t.w[j][k]);
    }
}

// Blocks [0, blocks) of four columns; in and out advance by a block in
// steps of four values.
template <int Dir>
void run_blocks(const cx::C* in, std::int64_t is, cx::C* out, std::int64_t os, int blocks, Z4* buf,
                const Twiddles& t) {
    for (int b = 0; b < blocks; ++b) first_pass<Dir>(in + b * kColumnLanes, is, buf + b * kLen, t);
    Z4 stage[kRadix][kMaxBlocks];
    Z4 x[kRadix];
    for (int k = 0; k < kRadix; ++k) {
        for (int b = 0; b < blocks; ++b) {
            const Z4* src = buf + b * kLen + k * kRadix;
#pragma GCC unroll 16
            for (int j = 0; j < kRadix; ++j) x[j] = src[j];
            dft16<Dir>(x);
#pragma GCC unroll 16
            for (int k2 = 0; k2 < kRadix; ++k2) stage[k2][b] = x[k2];
        }
        for (int k2 = 0; k2 < kRadix; ++k2) {
            cx::C* row = out + (k + kRadix * k2) * os;
            for (int b = 0; b < blocks; ++b) cx::store_packed(row + b * kColumnLanes, stage[k2][b]);
        }
    }
}

}  // namespace

bool have_column_fft(std::int64_t n) { return n == kLen && cx::cpu_has_avx512vl(); }

std::int64_t column_fft_buffer_bytes() { return kMaxColumns * kLen * static_cast<std::int64_t>(sizeof(vrek_complex)); }

void column_fft_256(const vrek_complex* in, std::int64_t is, vrek_complex* out, std::int64_t os, std::int64_t count,
                    int dir, void* buffer) {
    const Twiddles& t = twiddles();
    const int blocks = static_cast<int>(count / kColumnLanes);
    const auto* src = reinterpret_cast<const cx::C*>(in);
    auto* dst = reinterpret_cast<cx::C*>(out);
    auto* buf = static_cast<Z4*>(buffer);
    if (dir == VREK_FORWARD)
        run_blocks<VREK_FORWARD>(src, is, dst, os, blocks, buf, t);
    else
        run_blocks<VREK_BACKWARD>(src, is, dst, os, blocks, buf, t);
}

}  // namespace vrk::nd

#else

namespace vrk::nd {
bool have_column_fft(std::int64_t) { return false; }
std::int64_t column_fft_buffer_bytes() { return 0; }
void column_fft_256(const vrek_complex*, std::int64_t, vrek_complex*, std::int64_t, std::int64_t, int, void*) {}
}  // namespace vrk::nd

#endif
