// Refused plans, calls that must end the program, and the plan printout.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <vrek/vrek.h>

// Checks the edges of the plan interface: which arguments make creation return null, which
// execution calls exit the process, and what the printout contains. Tests that obtain a plan
// destroy it before the closing leak check, so a refused or destroyed plan that still held memory
// could show up there.
TEST(NdArgs, InvalidArgumentsGiveNoPlan) {
    struct Case {
        std::vector<int> dims;
        int rank;  // passed as given, may disagree with dims
        int dir;
        const char* why;
    };
    // Each row breaks one rule. The 21 ones multiply to a single point, so only the rank can cause
    // that refusal. The last row has 2^61 points, which fits in 64 bits, but at 16 bytes each that
    // is 2^65 bytes.
    const std::vector<Case> cases = {
        {{4}, 0, VREK_FORWARD, "rank 0"},
        {{4}, -1, VREK_FORWARD, "negative rank"},
        {std::vector<int>(21, 1), 21, VREK_FORWARD, "rank 21"},
        {{4, 0, 3}, 3, VREK_FORWARD, "zero length"},
        {{4, -2}, 2, VREK_BACKWARD, "negative length"},
        {{4, 4}, 2, 0, "direction 0"},
        {{4, 4}, 2, 2, "direction 2"},
        {{1 << 30, 1 << 30, 1 << 30}, 3, VREK_FORWARD, "size overflows 64 bits"},
        {{INT_MAX, INT_MAX, INT_MAX, 4}, 4, VREK_FORWARD, "size overflows 64 bits"},
        {{1 << 30, 1 << 30, 2}, 3, VREK_FORWARD, "bytes overflow 64 bits"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vreknd_create_plan(c.rank, c.dims.data(), c.dir, 0), nullptr) << c.why;
        EXPECT_EQ(vreknd_create_plan_specific(c.rank, c.dims.data(), c.dir, VREK_IN_PLACE, nullptr, 1, nullptr, 1),
                  nullptr)
            << c.why;
    }
    EXPECT_EQ(vreknd_create_plan(2, nullptr, VREK_FORWARD, 0), nullptr);
    // These calls take lengths by value, so only a bad length or direction is left to refuse.
    EXPECT_EQ(vrek2d_create_plan(0, 4, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(vrek2d_create_plan(4, 4, 3, 0), nullptr);
    EXPECT_EQ(vrek3d_create_plan(4, 4, -1, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(vrek3d_create_plan_specific(4, 0, 4, VREK_FORWARD, 0, nullptr, 1, nullptr, 1), nullptr);
    vreknd_destroy_plan(nullptr);  // a no-op
    vrek_check_memory_leaks();
}

TEST(NdArgs, RankTwentyIsAccepted) {
    // The product is just 6 points, with the last length above 1 so that the twentieth axis
    // matters.
    std::vector<int> dims(20, 1);
    dims[3] = 2;
    dims[19] = 3;
    vreknd_plan p = vreknd_create_plan(20, dims.data(), VREK_FORWARD, 0);
    ASSERT_NE(p, nullptr);
    vreknd_destroy_plan(p);
    vrek_check_memory_leaks();
}

TEST(NdArgs, CallsWithoutPlanOrInputEndTheProgram) {
    std::vector<vrek_complex> a(8);
    // EXPECT_EXIT runs the call in a child process, so this process carries on and must still
    // destroy its own plan below.
    EXPECT_EXIT(vreknd(nullptr, 1, a.data(), 1, 8, a.data(), 1, 8), testing::ExitedWithCode(2), "null plan");
    const int dims[] = {2, 4};
    vreknd_plan p = vreknd_create_plan(2, dims, VREK_FORWARD, 0);
    EXPECT_EXIT(vreknd(p, 1, nullptr, 1, 8, a.data(), 1, 8), testing::ExitedWithCode(2), "null input");
    // The same null input exits when howmany is 1, so the count has to take precedence over the
    // pointer check.
    vreknd(p, 0, nullptr, 1, 8, nullptr, 1, 8);  // howmany 0: nothing to do
    vreknd_destroy_plan(p);
    vrek_check_memory_leaks();
}

TEST(NdArgs, PrintPlanDescribesShapeAndPasses) {
    const int dims[] = {8, 1, 6};
    vreknd_plan p = vreknd_create_plan(3, dims, VREK_BACKWARD, VREK_IN_PLACE | VREK_FLAG_128);
    // Capture starts after planning, so the text holds only what the print call writes.
    testing::internal::CaptureStdout();
    vreknd_print_plan(p);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("8x1x6"), std::string::npos) << text;
    EXPECT_NE(text.find("in place"), std::string::npos) << text;
    // The shape string has no "n = ", so these two matches need separate text for lengths 6 and 8.
    EXPECT_NE(text.find("n = 6"), std::string::npos) << text;
    EXPECT_NE(text.find("n = 8"), std::string::npos) << text;
    vreknd_destroy_plan(p);
    vrek_check_memory_leaks();
}
