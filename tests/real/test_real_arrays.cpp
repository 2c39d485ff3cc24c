// The real-array error measure and the verification's pass/fail rule.
#include <gtest/gtest.h>

#include <math.h>

#include "real_module.h"

namespace {

TEST(RealError, MaximumOfTheRelativeErrorOverStridedPairs)
{
    // a is read at 0, 2, 4; the values in between would dominate if read.
    const double a[] = {1.0, 1e9, -1.0, 1e9, 0.0};
    const double b[] = {1.0, 1.0, 0.0};
    double e = compute_real_error(a, 2, b, 1, 3);
    EXPECT_DOUBLE_EQ(e, 2.0 / (1.0 + 1e-6)); // the pair (-1, 1)
    EXPECT_EQ(compute_real_error(a, 2, b, 1, 0), 0.0);

    // Tiny absolute differences count as small even near zero.
    const double tiny[] = {1e-9};
    const double zero[] = {0.0};
    EXPECT_NEAR(compute_real_error(tiny, 1, zero, 1, 1), 1e-9 / (0.5e-9 + 1e-6), 1e-15);
    EXPECT_EQ(compute_real_error(zero, 1, zero, 1, 1), 0.0);
}

TEST(RealErrorDeathTest, NaNOrInfinityIsFatal)
{
    const double good[] = {5.0, 1.0};
    const double bad_nan[] = {1.0, NAN};
    const double bad_inf[] = {1.0, INFINITY};
    // A NaN is fatal even after a large error in an earlier pair.
    EXPECT_EXIT(compute_real_error(bad_nan, 1, good, 1, 2), ::testing::ExitedWithCode(2),
                "FATAL ERROR: NaN in answer");
    EXPECT_EXIT(compute_real_error(bad_inf, 1, good, 1, 2), ::testing::ExitedWithCode(2),
                "FATAL ERROR: NaN in answer");
}

TEST(RealErrorDeathTest, VerificationFailsOnlyAboveTheTolerance)
{
    // Solve |x - y| / ((|x| + |y|)/2 + 1e-6) for the pair (0, y).
    auto y_for = [](double e) { return e * 1e-6 / (1.0 - e / 2); };
    const double zero[] = {0.0};
    const double below[] = {y_for(0.99e-6)};
    ergun_check(below, zero, 1); // returns

    const double above[] = {y_for(1.01e-6)};
    EXPECT_EXIT(ergun_check(above, zero, 1), ::testing::ExitedWithCode(2),
                "Found relative error 1.01.*e-06(.|\n)*failure in Ergun's verification procedure");
}

TEST(RealArrays, RotateShiftsRowsWithinEachBlock)
{
    // Two blocks of three rows of two values.
    double src[12], dst[12];
    for (int i = 0; i < 12; ++i)
        src[i] = i;
    rotate_array(dst, src, 3, 2, 2);
    const double want[] = {2, 3, 4, 5, 0, 1, 8, 9, 10, 11, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(dst[i], want[i]) << i;
}

} // namespace
