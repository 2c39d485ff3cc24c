// Large real transforms run their half-length complex transform in the
// four-step form and hold at most n complex values; strided lines, which
// go through the plan's one buffer in place, agree with contiguous ones
// and with the complex transform of the same data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "real_reference.h"
#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace {

using namespace realtest;

constexpr int kLarge = 1 << 20;

long long reported_peak() {
    testing::internal::CaptureStdout();
    vrek_print_max_memory_usage();
    std::string out = testing::internal::GetCapturedStdout();
    return std::atoll(out.c_str() + out.rfind(':') + 1);
}

TEST(RealLarge, StridedAndContiguousLinesMatchTheComplexTransform) {
    const int n = kLarge, stride = 2;
    std::vector<double> x(static_cast<std::size_t>(n) * stride), packed(n), strided(x.size());
    for (double& v : x) v = random_real();
    std::vector<double> contiguous(n);
    for (int j = 0; j < n; ++j) contiguous[j] = x[static_cast<std::size_t>(j) * stride];
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        rvrek_plan p = rvrek_create_plan(n, dir, VREK_ESTIMATE);
        ASSERT_NE(p, nullptr);
        rvrek(p, 1, contiguous.data(), 1, n, packed.data(), 1, n);
        rvrek(p, 1, x.data(), stride, n * stride, strided.data(), stride, n * stride);
        rvrek_destroy_plan(p);
        ErrorMeter between;
        for (int j = 0; j < n; ++j) between.add(strided[static_cast<std::size_t>(j) * stride], packed[j]);
        EXPECT_LT(between.relative(), 1e-15) << "dir " << dir;
        if (dir == VREK_FORWARD) {
            CVec c(n);
            for (int j = 0; j < n; ++j) c[j] = {contiguous[j], 0.0};
            const std::vector<double> want = pack_halfcomplex(n, complex_transform(n, dir, c));
            ErrorMeter e;
            for (int k = 0; k < n; ++k) e.add(packed[k], want[k]);
            EXPECT_LT(e.relative(), 1e-13);
        }
    }
}

// The peak is a high-water mark: exact when the test has a process of its
// own (as CTest runs it), weaker after other tests.
TEST(RealLarge, PlanHoldsAtMostNComplexValues) {
    const int n = kLarge;
    std::vector<double> x(n, 0.25), y(n);
    const long long before = reported_peak();
    rvrek_plan p = rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    ASSERT_NE(p, nullptr);
    rvrek_one(p, x.data(), y.data());
    EXPECT_LE(reported_peak() - before, static_cast<long long>(n) * static_cast<long long>(sizeof(vrek_complex)));
    rvrek_destroy_plan(p);
}

}  // namespace
