// One-dimensional real transforms against the complex library's transform
// of the same data, over strided batches, in place and out of place, with
// bit-exact checks that nothing outside the transform's elements changes.
#include "real_reference.h"

namespace {

using namespace realtest;

struct Layout {
    int istride, ostride, howmany, ipad, opad;  // pad: extra elements between transforms
    bool in_place;
    int flags;
};

// Strides, batches across the lines-per-call boundary, odd distances (no
// direct hand-over to the complex plan), thread-safe and one-at-a-time plans.
const Layout kLayouts[] = {
    {1, 1, 1, 0, 0, false, 0},
    {2, 3, 1, 0, 0, false, VREK_FLAG_128},
    {1, 1, 3, 0, 0, false, VREK_NO_BATCHING},
    {3, 1, 2, 1, 5, false, 0},
    {1, 2, 11, 1, 0, false, VREK_MEASURE},
    {1, 1, 17, 0, 2, false, VREK_FLAG_128},
    {1, 1, 1, 0, 0, true, VREK_IN_PLACE},
    {2, 2, 3, 1, 1, true, VREK_IN_PLACE | VREK_FLAG_128},
    {1, 1, 12, 0, 0, true, VREK_IN_PLACE},
    {3, 3, 2, 2, 2, true, 0},  // no flag: a null output alone means in place
};

// Expected output of one transform of data x (n doubles, unit stride).
std::vector<double> expected(int n, int dir, const std::vector<double>& x) {
    CVec c(n);
    if (dir == VREK_FORWARD) {
        for (int j = 0; j < n; ++j) c[j] = {x[j], 0.0};
        return pack_halfcomplex(n, complex_transform(n, dir, c));
    }
    CVec y = complex_transform(n, dir, unpack_halfcomplex(n, x.data(), 1));
    std::vector<double> r(n);
    for (int j = 0; j < n; ++j) r[j] = y[j].re;
    return r;
}

void run_case(int n, int dir, const Layout& L) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " dir=" << dir << " is=" << L.istride << " os=" << L.ostride
                                    << " howmany=" << L.howmany << " in_place=" << L.in_place
                                    << " flags=" << L.flags);
    const i64 idist = i64{n} * L.istride + L.ipad;
    const i64 odist = L.in_place ? idist : i64{n} * L.ostride + L.opad;
    const i64 ostride = L.in_place ? L.istride : L.ostride;
    std::vector<double> in(idist * L.howmany + 3), out(odist * L.howmany + 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = marker(i);
    for (size_t i = 0; i < out.size(); ++i) out[i] = -marker(i);

    std::vector<std::vector<double>> data(L.howmany, std::vector<double>(n));
    for (int t = 0; t < L.howmany; ++t)
        for (int j = 0; j < n; ++j) in[t * idist + i64{j} * L.istride] = data[t][j] = random_real();
    const std::vector<double> in_before = in;

    rvrek_plan p = rvrek_create_plan(n, dir, L.flags);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->n, n);
    EXPECT_EQ(p->dir, dir);
    EXPECT_EQ(p->flags, L.flags);
    if (L.in_place)
        rvrek(p, L.howmany, in.data(), L.istride, static_cast<int>(idist), nullptr, 0, 0);
    else
        rvrek(p, L.howmany, in.data(), L.istride, static_cast<int>(idist), out.data(), L.ostride,
              static_cast<int>(odist));
    rvrek_destroy_plan(p);

    std::vector<double>& result = L.in_place ? in : out;
    const std::vector<double>& before = L.in_place ? in_before : out;  // only gaps are compared
    std::vector<bool> pattern(result.size(), false);
    ErrorMeter err;
    for (int t = 0; t < L.howmany; ++t) {
        std::vector<double> want = expected(n, dir, data[t]);
        for (int k = 0; k < n; ++k) {
            const i64 at = t * odist + i64{k} * ostride;
            pattern[at] = true;
            err.add(result[at], want[k]);
        }
    }
    EXPECT_LT(err.relative(), kTolerance);
    for (size_t i = 0; i < result.size(); ++i) {
        if (pattern[i]) continue;
        const double gap = L.in_place ? before[i] : -marker(i);
        ASSERT_TRUE(same_bits(result[i], gap)) << "output gap " << i << " overwritten";
    }
    if (!L.in_place) {
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE(same_bits(in[i], in_before[i])) << "input " << i << " changed";
    }
}

class RealOneDim : public testing::TestWithParam<int> {};

TEST_P(RealOneDim, MatchesComplexTransformInEveryLayout) {
    for (int dir : {VREK_FORWARD, VREK_BACKWARD})
        for (const Layout& L : kLayouts) run_case(GetParam(), dir, L);
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

// 1, 2, 3, small odd and even, primes, powers of two, and lengths whose half
// is odd, prime or has large factors.
INSTANTIATE_TEST_SUITE_P(Sizes, RealOneDim,
                         testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 17, 18, 30, 31, 32, 64, 97, 100,
                                         128, 210, 256, 512, 1000, 1009, 1024, 2048, 2 * 1009, 4096));

TEST(RealOneDimLarge, ForwardAndBackwardRoundTrip) {
    const int n = 1 << 16;
    std::vector<double> x(n), spectrum(n), back(n);
    for (double& v : x) v = random_real();
    rvrek_plan f = rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    rvrek_plan b = rvrek_create_plan(n, VREK_BACKWARD, VREK_ESTIMATE);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    rvrek_one(f, x.data(), spectrum.data());
    rvrek_one(b, spectrum.data(), back.data());
    rvrek_destroy_plan(f);
    rvrek_destroy_plan(b);

    std::vector<double> want = expected(n, VREK_FORWARD, x);
    ErrorMeter fe, be;
    for (int k = 0; k < n; ++k) {
        fe.add(spectrum[k], want[k]);
        be.add(back[k] / n, x[k]);
    }
    EXPECT_LT(fe.relative(), kTolerance);
    EXPECT_LT(be.relative(), kTolerance);
    vrek_check_memory_leaks();
}

}  // namespace
