// The clock: differences normalised to 0 <= usec < 1000000, and monotonic time.
#include <gtest/gtest.h>

#include <vrek/vrek.h>

namespace {

TEST(Clock, DifferenceIsNormalised) {
    struct Case {
        vrek_time later, earlier, expected;
    };
    // Seconds are rounded down, so the microseconds never turn negative: 3 s minus 5.5 s is -2.5
    // s, stored as -3 and 500000. In the last case the microseconds differ by 4294967294, more
    // than an int holds, which gives 4294 s and 967294.
    const Case cases[] = {
        {{5, 0}, {3, 0}, {2, 0}},
        {{5, 100}, {3, 200}, {1, 999900}},        // borrow
        {{2, 999999}, {1, 0}, {1, 999999}},
        {{10, 0}, {9, 999999}, {0, 1}},           // borrow to zero seconds
        {{5, 0}, {5, 1}, {-1, 999999}},           // negative interval
        {{3, 0}, {5, 500000}, {-3, 500000}},
        {{1, 2500000}, {0, 0}, {3, 500000}},      // unnormalised input
        {{0, -1500000}, {0, 0}, {-2, 500000}},
        {{0, 2147483647}, {0, -2147483647}, {4294, 967294}},  // no int overflow on the way
    };
    for (const Case& c : cases) {
        vrek_time d = vrek_gettimeofday_time_diff(c.later, c.earlier);
        EXPECT_EQ(d.tv_sec, c.expected.tv_sec) << c.later.tv_sec << "." << c.later.tv_usec;
        EXPECT_EQ(d.tv_usec, c.expected.tv_usec) << c.later.tv_sec << "." << c.later.tv_usec;
    }
}

TEST(Clock, NeverGoesBackwards) {
    vrek_time prev = vrek_gettimeofday_get_time();
    for (int i = 0; i < 10000; ++i) {
        vrek_time now = vrek_gettimeofday_get_time();
        ASSERT_GE(now.tv_usec, 0);
        ASSERT_LT(now.tv_usec, 1000000);
        vrek_time d = vrek_gettimeofday_time_diff(now, prev);
        // With normalised differences the sign lies in tv_sec alone, as even one microsecond
        // backwards gives -1. Equal readings pass, and each reading is compared with the one just
        // before it.
        ASSERT_GE(d.tv_sec, 0) << "clock went back at step " << i;
        prev = now;
    }
}

}  // namespace
