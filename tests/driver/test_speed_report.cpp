// Time formatting, the "mflops" figure and the shared timing loop, the last
// driven by a fake clock so that no test depends on real time.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "driver.h"
#include "speed_protocol.h"

// The reporting arithmetic and the timing loop are checked without waiting for real time.
// fake_clock reads a microsecond counter that moves on only when fake_transform runs, so a pass
// lasts exactly its number of calls times call_us. The counter, the step and the call count are
// shared statics, so start_fake has to run before each timing loop.
TEST(FormatTime, PicksTheUnitByRowBoundaries)
{
    // A boundary value belongs to the larger unit, as 1e-6 is shown in us. Zero and negative times
    // are shown in ns.
    struct {
        double t;
        const char *text;
    } cases[] = {
        {0.0000005, "500.000000 ns"}, {0.0005, "500.000000 us"}, {0.5, "500.000000 ms"},
        {2.5, "2.500000 s"},          {1e-6, "1.000000 us"},     {0.001, "1.000000 ms"},
        {1.0, "1.000000 s"},          {0.0, "0.000000 ns"},      {-0.002, "-2000000.000000 ns"},
        {12.345678e-6, "12.345678 us"}, {96.450609e-9, "96.450609 ns"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(format_time(c.t)), c.text) << "t = " << c.t;
}

TEST(FormatTime, ReusesOneBuffer)
{
    char *first = format_time(1.0);
    // The second call overwrites the first text, so a caller must print or copy one result before
    // asking for the next.
    EXPECT_EQ(first, format_time(2.0));
    EXPECT_STREQ(first, "2.000000 s");
}

TEST(Mflops, FiveNLogNOverMicroseconds)
{
    // The logarithm has base 2, so length 1 gives 0, and 1024 points in one microsecond give 5 *
    // 1024 * 10 = 51200.
    EXPECT_EQ(mflops(1e-6, 1), 0.0);
    EXPECT_NEAR(mflops(1e-6, 1024), 51200.0, 1e-9);
    EXPECT_NEAR(mflops(2e-3, 8), 5.0 * 8 * 3 / 2000.0, 1e-12);
}

TEST(TimeDiffSeconds, BorrowsFromTheSeconds)
{
    // This is 5.1 s against 3.9 s: the microseconds alone differ by -800000, which has to be set
    // against the 2 s between the seconds.
    vrek_time later = {5, 100000}, earlier = {3, 900000};
    EXPECT_NEAR(time_diff_seconds(later, earlier), 1.2, 1e-12);
    EXPECT_NEAR(time_diff_seconds(earlier, later), -1.2, 1e-12);
}

// A fake clock in microseconds: each transform call advances it by call_us.
static long long fake_now_us;
static long long call_us;
static long long calls;

static vrek_time fake_clock(void)
{
    vrek_time t;
    t.tv_sec = (int)(fake_now_us / 1000000);
    t.tv_usec = (int)(fake_now_us % 1000000);
    return t;
}

static void fake_transform(void *)
{
    fake_now_us += call_us;
    ++calls;
}

static void start_fake(long long us)
{
    fake_now_us = 1000000;
    call_us = us;
    calls = 0;
}

TEST(SpeedTimingLoop, DoublesUntilAPassLastsTwoSeconds)
{
    // 1 us a call: passes of 1, 2, ..., 2^21 calls; only the last reaches 2 s.
    start_fake(1);
    EXPECT_DOUBLE_EQ(speed_timing_loop_with_clock(fake_transform, nullptr, fake_clock), 1e-6);
    // The passes add up to 1 + 2 + ... + 2^21 = 2^22 - 1, so the count also rules out calls
    // outside the timed passes.
    EXPECT_EQ(calls, (1LL << 22) - 1);

    // 3 us a call: 2^19 calls make 1.57 s, 2^20 make 3.15 s.
    start_fake(3);
    EXPECT_DOUBLE_EQ(speed_timing_loop_with_clock(fake_transform, nullptr, fake_clock), 3e-6);
    EXPECT_EQ(calls, (1LL << 21) - 1);
}

TEST(SpeedTimingLoop, SlowCallIsTimedInOnePass)
{
    start_fake(2000000);
    // One call lasts exactly two seconds, so reaching the limit is enough to end the doubling.
    EXPECT_DOUBLE_EQ(speed_timing_loop_with_clock(fake_transform, nullptr, fake_clock), 2.0);
    EXPECT_EQ(calls, 1);
}

TEST(SpeedTimingLoopDeathTest, FrozenClockIsFatal)
{
    // With a step of 0 no number of calls moves the clock, so doubling alone would never reach two
    // seconds.
    start_fake(0);
    EXPECT_EXIT(speed_timing_loop_with_clock(fake_transform, nullptr, fake_clock), testing::ExitedWithCode(2),
                "FATAL ERROR: timer does not advance");
}

TEST(SpeedSizeChecks, RejectSizesThatOverflow)
{
    EXPECT_EQ(speed_elements(1000, 3, 16), 3000);
    int dims[] = {16, 8, 4};
    EXPECT_EQ(speed_points(3, dims), 512);
    // The product is 2^32, which does not fit an int.
    int big[] = {65536, 65536};
    EXPECT_EXIT(speed_points(2, big), testing::ExitedWithCode(2), "FATAL ERROR: size too large");
    EXPECT_EXIT(speed_elements(INT_MAX, INT_MAX, 1LL << 40), testing::ExitedWithCode(2),
                "FATAL ERROR: size too large");
}
