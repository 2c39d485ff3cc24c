// The resolution search and the consistency scan of the timer test, fed with
// made-up tables of minimum times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "timer_scan.h"

// table[i] = per_iteration[i] * 2^i, as the timer test would measure it.
static std::vector<double> from_per_iteration(const std::vector<double> &per)
{
    std::vector<double> table(per.size());
    for (size_t i = 0; i < per.size(); ++i)
        table[i] = per[i] * std::ldexp(1.0, (int)i);
    return table;
}

TEST(TimerResolution, SmallestPositiveEntryUpToLast)
{
    std::vector<double> table = {0.0, -0.5, 0.0, 0.004, 0.001, 0.002, 0.0000001};
    EXPECT_EQ(timer_resolution(table.data(), 5), 0.001);  // entry 6 lies beyond last
    EXPECT_EQ(timer_resolution(table.data(), 6), 0.0000001);
    EXPECT_EQ(timer_resolution(table.data(), 2), 10000.0);  // nothing positive
}

TEST(TimerConsistency, FirstDisagreementFromTheTop)
{
    const double P = 1e-6;
    struct {
        const char *what;
        std::vector<double> per;
        double acc;
        int expected;
    } cases[] = {
        // Within 5 % at last, last-1, last-2; 20 % off at last-3.
        {"10 % level", {0, 3 * P, 1.2 * P, 1.04 * P, 0.96 * P, P}, 0.1, 3},
        {"1 % level, last-1 off by 4 %", {0, 3 * P, 1.2 * P, 1.04 * P, 0.96 * P, P}, 0.01, 5},
        {"1 % level", {0, 3 * P, 1.2 * P, 1.04 * P, 0.996 * P, P}, 0.01, 4},
        {"0.1 % level keeps only last", {0, 3 * P, 1.2 * P, 1.04 * P, 1.002 * P, P}, 0.001, 5},
        {"all agree", {1.05 * P, 0.95 * P, P, P}, 0.1, 0},
        // A clock that never advances: every quotient is 0/0 and agrees.
        {"frozen clock", {0, 0, 0, 0, 0}, 0.001, 0},
        // Entries of 0 from a coarse clock are 100 % off.
        {"coarse clock", {0, 0, 0, 1.05 * P, P}, 0.1, 3},
        {"single entry", {P}, 0.001, 0},
    };
    for (const auto &c : cases) {
        std::vector<double> table = from_per_iteration(c.per);
        int last = (int)table.size() - 1;
        EXPECT_EQ(timer_consistency_index(table.data(), last, c.acc), c.expected) << c.what;
    }
}
