// The long-double transform behind the convolution kernels: each output
// within a few double ulps of a naive long-double DFT, over lengths of one
// prime, of several and of repeated factors, and with a scale.
#include <gtest/gtest.h>

#include <cmath>

#include "complex/precise_dft.h"
#include "reference.h"

namespace {

using vrk::cx::CL;

TEST(PreciseDft, MatchesNaiveLongDoubleWithinRounding) {
    for (long long m : {1LL, 2LL, 3LL, 7LL, 12LL, 16LL, 45LL, 97LL, 210LL, 1008LL}) {
        const long double scale = 1.0L / static_cast<long double>(m);
        std::vector<vrek_complex> x = ref::random_input(m, static_cast<unsigned>(m));
        vrk::Vector<CL> in(static_cast<std::size_t>(m));
        std::vector<ref::LC> wide(static_cast<std::size_t>(m));
        for (long long j = 0; j < m; ++j) {
            in[j] = {x[j].re, x[j].im};
            wide[j] = {x[j].re, x[j].im};
        }
        const std::vector<ref::LC> want = ref::naive(wide, VREK_FORWARD);
        const vrk::Vector<vrk::cx::C> got = vrk::cx::precise_dft(in, scale);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(m));
        long double norm = 0;
        for (const ref::LC& w : want) norm = std::max(norm, std::abs(w) * scale);
        for (long long k = 0; k < m; ++k) {
            const long double dr = got[k].r - want[k].real() * scale, di = got[k].i - want[k].imag() * scale;
            // Rounded once: half an ulp of the largest output, and a little
            // for the long-double sums.
            EXPECT_LE(std::sqrt(dr * dr + di * di), 0.75L * 0x1p-52L * norm) << "m = " << m << ", k = " << k;
        }
    }
}

TEST(PreciseDft, RootsAgreeWithTheDoubleRoots) {
    for (long long n : {5LL, 1009LL, 65537LL})
        for (long long k : {-3LL, 0LL, 1LL, n / 8, n / 3, n - 1}) {
            const CL w = vrk::cx::unit_root_long(k, n);
            const ref::LC want = ref::root(k, n, 1);
            EXPECT_LE(std::abs(ref::LC(w.r, w.i) - want), 1e-18L) << k << " / " << n;
        }
}

TEST(PreciseDft, AffordableForKernelLengthsNotForHugeOrPrime) {
    EXPECT_TRUE(vrk::cx::precise_dft_affordable(1008));
    EXPECT_TRUE(vrk::cx::precise_dft_affordable(8190));
    EXPECT_FALSE(vrk::cx::precise_dft_affordable(1 << 20));
    EXPECT_FALSE(vrk::cx::precise_dft_affordable(2 * 32749));  // a large prime factor
}

}  // namespace
