// The randomized verification on plans of the real library.
#include <gtest/gtest.h>

#include "real_module.h"

namespace {

TEST(RealErgun, CorrectPlansPassInAndOutOfPlace)
{
    for (int n : {1, 2, 3, 8, 15, 64, 97}) {
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            for (int flags : {0, VREK_IN_PLACE}) {
                SCOPED_TRACE(testing::Message() << "n = " << n << " dir = " << dir << " flags = " << flags);
                rvrek_plan plan = rvrek_create_plan(n, dir, flags);
                ASSERT_NE(plan, nullptr);
                test_ergun(n, dir, plan); // returns only when the plan passed
                rvrek_destroy_plan(plan);
            }
        }
    }
}

TEST(RealErgunDeathTest, APlanOfTheOtherDirectionFails)
{
    // Validating a forward plan as a backward one (and the reverse) breaks
    // the impulse property from n = 2 on.
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        EXPECT_EXIT(
            {
                rvrek_plan plan = rvrek_create_plan(6, -dir, 0);
                test_ergun(6, dir, plan);
            },
            ::testing::ExitedWithCode(2), "Found relative error(.|\n)*failure in Ergun's verification procedure");
    }
}

} // namespace
