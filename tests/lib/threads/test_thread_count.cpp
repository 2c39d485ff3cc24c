// vrek_set_threads / vrek_get_threads, and the count each plan carries.
#include <gtest/gtest.h>

#include <sched.h>

#include <string>

#include "thread_helpers.h"

namespace {

using threadtest::ThreadCount;

// Captures what a plan prints, so that the tests can read back the thread count and recipe it
// holds. One test drives the setter and getter directly; the other two create plans inside a
// ThreadCount scope, which puts the count back to 1 when it ends. Every test leaves the count at
// 1, because the first one expects to find 1 on entry.
std::string printed(void (*print)(void*), void* plan) {
    testing::internal::CaptureStdout();
    print(plan);
    return testing::internal::GetCapturedStdout();
}

TEST(ThreadCount, DefaultOneZeroMeansTheAffinityNegativeRefused) {
    EXPECT_EQ(vrek_get_threads(), 1);
    EXPECT_EQ(vrek_set_threads(3), 0);
    EXPECT_EQ(vrek_get_threads(), 3);
    EXPECT_NE(vrek_set_threads(-1), 0);
    EXPECT_NE(vrek_set_threads(-1000), 0);
    // A refused call must leave the count alone: 3 is still in force after -1 and -1000.
    EXPECT_EQ(vrek_get_threads(), 3);

    // Zero is measured against the CPUs the calling thread may run on, not those installed: pinned
    // to 2 of 16, it has to give 2.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(vrek_set_threads(0), 0);
    EXPECT_EQ(vrek_get_threads(), CPU_COUNT(&set));
    EXPECT_EQ(vrek_set_threads(1), 0);
    EXPECT_EQ(vrek_get_threads(), 1);
}

TEST(ThreadCount, PlansCarryTheCountInForceWhenCreatedAndPrintIt) {
    // Created outside the scope, so it carries 1 and shows that the printed number varies between
    // plans.
    vrek_plan c1 = vrek_create_plan(64, VREK_FORWARD, VREK_ESTIMATE);
    vrek_plan c4, r4;
    vreknd_plan n4;
    rvreknd_plan rn4;
    {
        ThreadCount four(4);
        c4 = vrek_create_plan(64, VREK_FORWARD, VREK_ESTIMATE);
        r4 = rvrek_create_plan(64, VREK_FORWARD, VREK_ESTIMATE);
        n4 = vrek2d_create_plan(8, 6, VREK_FORWARD, VREK_ESTIMATE);
        rn4 = rvrek2d_create_plan(8, 6, VREK_FORWARD, VREK_IN_PLACE);
    }
    // Printed after the count went back to 1: the plans keep theirs.
    const auto cx = [](void* p) { vrek_print_plan(static_cast<vrek_plan>(p)); };
    EXPECT_NE(printed(cx, c1).find("threads: 1"), std::string::npos);
    EXPECT_NE(printed(cx, c4).find("threads: 4"), std::string::npos);
    EXPECT_NE(printed(cx, r4).find("threads: 4"), std::string::npos);
    const std::string nd = printed([](void* p) { vreknd_print_plan(static_cast<vreknd_plan>(p)); }, n4);
    EXPECT_NE(nd.find("threads: 4"), std::string::npos) << nd;
    const std::string rnd = printed([](void* p) { rvreknd_print_plan(static_cast<rvreknd_plan>(p)); }, rn4);
    EXPECT_NE(rnd.find("threads: 4"), std::string::npos) << rnd;
    // Finding a 4 is not enough: no part of the printed text may report a count of 1.
    EXPECT_EQ(rnd.find("threads: 1"), std::string::npos) << rnd;
    vrek_destroy_plan(c1);
    vrek_destroy_plan(c4);
    rvrek_destroy_plan(r4);
    vreknd_destroy_plan(n4);
    rvreknd_destroy_plan(rn4);
    vrek_check_memory_leaks();
}

TEST(ThreadCount, WisdomServesEveryCount) {
    vrek_forget_wisdom();
    // Imported once, before the loop, so this single entry has to serve 1, 3 and 8 threads.
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 48 -1 0 stockham(48,2,3,8)\nend\n"), 0);
    const auto cx = [](void* p) { vrek_print_plan(static_cast<vrek_plan>(p)); };
    for (int count : {1, 3, 8}) {
        ThreadCount scope(count);
        vrek_plan p = vrek_create_plan(48, VREK_FORWARD, VREK_ESTIMATE | VREK_USE_WISDOM);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(printed(cx, p).find("recipe: stockham(48,2,3,8)"), std::string::npos) << count << " threads";
        vrek_destroy_plan(p);
    }
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

}  // namespace
