// The random draws and the relative-error measure.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "driver.h"

namespace {

TEST(RandomDraws, StayInTheirRanges)
{
    srand(1);
    int lowest = 32767, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = random_draw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        const double x = random_real();
        ASSERT_GE(x, -0.5);
        ASSERT_LE(x, 0.5);
        const int c = coin_flip();
        ASSERT_TRUE(c == 0 || c == 8192) << c;
        const int s = random_sign();
        ASSERT_TRUE(s == 1 || s == -1) << s;
    }
    // The whole 15-bit range is used, not a narrower one.
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
}

// Replaying the generator shows which bit of a draw decides.
TEST(RandomDraws, SignAndCoinFollowBit13)
{
    int minus = 0, heads = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        srand(seed);
        const int r = random_draw();
        srand(seed);
        const int sign = random_sign();
        srand(seed);
        const int coin = coin_flip();
        srand(seed);
        const double real = random_real();
        EXPECT_EQ(sign, (r & 8192) ? -1 : 1) << r;
        EXPECT_EQ(coin, r & 8192) << r;
        EXPECT_EQ(real, r / 32767.0 - 0.5) << r;
        minus += sign < 0;
        heads += coin != 0;
    }
    EXPECT_GT(minus, 100);
    EXPECT_GT(heads, 100);
}

double error_of(vrek_complex x, vrek_complex y)
{
    return compute_error(&x, 1, &y, 1, 1);
}

TEST(ComputeError, RelativeMeasureOfSinglePairs)
{
    EXPECT_EQ(error_of({0, 0}, {0, 0}), 0.0);
    EXPECT_EQ(error_of({0.25, -3}, {0.25, -3}), 0.0);
    EXPECT_DOUBLE_EQ(error_of({1, 0}, {-1, 0}), 2.0 / (1.0 + 1e-6));
    EXPECT_DOUBLE_EQ(error_of({1e-9, 0}, {0, 0}), 1e-9 / (0.5e-9 + 1e-6));
    // The complex modulus, not the sum of parts: |3+4i - 0| = 5.
    EXPECT_DOUBLE_EQ(error_of({3, 4}, {0, 0}), 5.0 / (2.5 + 1e-6));
    EXPECT_DOUBLE_EQ(error_of({0, 0}, {3, 4}), error_of({3, 4}, {0, 0}));
}

TEST(ComputeError, EmptyArraysAreNotRead)
{
    EXPECT_EQ(compute_error(nullptr, 1, nullptr, 1, 0), 0.0);
}

TEST(ComputeError, StridesSkipTheElementsBetween)
{
    // Only a[0], a[2], a[4] meet b[0], b[1], b[2]; the odd elements of a are
    // NaN and would be fatal if read.
    const double nan = NAN;
    const vrek_complex a[5] = {{1, 1}, {nan, nan}, {2, 0}, {nan, nan}, {0, -5}};
    const vrek_complex b[3] = {{1, 1}, {2, 0}, {0, -5}};
    EXPECT_EQ(compute_error(a, 2, b, 1, 3), 0.0);
}

TEST(ComputeError, ReturnsTheLargestNotTheLast)
{
    const vrek_complex a[3] = {{1, 0}, {1, 0}, {1, 0}};
    const vrek_complex b[3] = {{1, 0}, {-1, 0}, {1.5, 0}};
    EXPECT_DOUBLE_EQ(compute_error(a, 1, b, 1, 3), 2.0 / (1.0 + 1e-6));
}

TEST(ComputeErrorDeathTest, NanOrInfinityAnywhereIsFatal)
{
    const double nan = NAN, inf = INFINITY;
    const vrek_complex ref[2] = {{1, 0}, {1, 0}};
    // A large error first does not hide the NaN behind it.
    const vrek_complex late_nan[2] = {{-1, 0}, {nan, 0}};
    const vrek_complex inf_part[2] = {{1, 0}, {0, inf}};
    EXPECT_EXIT(compute_error(late_nan, 1, ref, 1, 2), testing::ExitedWithCode(2), "FATAL ERROR: NaN in answer");
    EXPECT_EXIT(compute_error(ref, 1, inf_part, 1, 2), testing::ExitedWithCode(2), "FATAL ERROR: NaN in answer");
}

} // namespace
