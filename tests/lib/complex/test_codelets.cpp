// The short lengths run as whole straight-line transforms (up to 64) or as
// sections of two codelet passes: quarters (128 to 2048; one packed body of
// 128 where 512-bit registers serve) or eighths (256 to 4096).  One
// transform alone, four or two side by side in vector lanes (strided
// batches), and contiguous batches, in place and not.  Each transform of a
// batch must match the reference wherever it sits in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reference.h"
#include <vrek/vrek.h>

namespace {

constexpr double kTolerance = 2e-15;

// A length with ESTIMATE's plan (no recipe), or with a recipe read from
// wisdom: each two-pass form runs wherever wisdom names it, whichever one
// ESTIMATE takes on this machine.
struct Case {
    int n;
    std::string recipe;
};

std::vector<Case> whole_cases() {
    std::vector<Case> c;
    for (int len = 2; len <= 64; ++len) c.push_back({len, ""});
    for (int len : {128, 256, 512, 1024, 2048}) c.push_back({len, "twopass(" + std::to_string(len) + ",4)"});
    for (int len : {256, 512, 1024, 2048, 4096}) c.push_back({len, "twopass(" + std::to_string(len) + ",8)"});
    return c;
}

vrek_plan plan_for(const Case& c, int dir, int flags) {
    if (c.recipe.empty()) return vrek_create_plan(c.n, dir, flags);
    vrek_forget_wisdom();
    const std::string text = "vrek-wisdom 1\ncplx " + std::to_string(c.n) + " " + std::to_string(dir) + " " +
                             std::to_string(flags & VREK_IN_PLACE) + " " + c.recipe + "\nend\n";
    EXPECT_EQ(vrek_import_wisdom_from_string(text.c_str()), 0) << text;
    vrek_plan p = vrek_create_plan(c.n, dir, flags | VREK_USE_WISDOM);
    vrek_forget_wisdom();
    return p;
}

// howmany = 15 runs a block of eight lanes (where the 512-bit kernels run),
// one of four, one of two and one alone.
TEST(Codelets, StridedBatchesMatchTheReference) {
    const int howmany = 15, stride = 3;
    for (const Case& c : whole_cases())
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const int n = c.n;
            vrek_plan p = plan_for(c, dir, VREK_ESTIMATE);
            ASSERT_NE(p, nullptr) << c.recipe;
            const int dist = n * stride + 1;
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(dist) * howmany, n), y(x.size());
            vrek(p, howmany, x.data(), stride, dist, y.data(), stride, dist);
            for (int t = 0; t < howmany; ++t) {
                auto want = ref::transform(ref::widen(x.data() + t * dist, n, stride), dir);
                EXPECT_LT(ref::relative_error(y.data() + t * dist, stride, want), kTolerance)
                    << "n = " << n << " " << c.recipe << " dir = " << dir << " transform " << t;
            }
            vrek_destroy_plan(p);
        }
}

TEST(Codelets, ContiguousBatchesInPlace) {
    const int howmany = 5;
    for (const Case& c : whole_cases())
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const int n = c.n;
            vrek_plan p = plan_for(c, dir, VREK_ESTIMATE | VREK_IN_PLACE);
            ASSERT_NE(p, nullptr) << c.recipe;
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * howmany, n), y = x;
            vrek(p, howmany, y.data(), 1, n, nullptr, 1, n);
            for (int t = 0; t < howmany; ++t)
                EXPECT_LT(ref::relative_error(y.data() + t * n, 1, ref::transform(ref::widen(x.data() + t * n, n), dir)),
                          kTolerance)
                    << "n = " << n << " " << c.recipe << " dir = " << dir << " transform " << t;
            vrek_destroy_plan(p);
        }
}

// A contiguous batch runs the kernels that ask for the next transform's
// input as they go: each transform must come out with the bits of a call
// on it alone, the last one included (and, where `reference`, within the
// tolerance of the reference).
void expect_batch_matches_calls_alone(const Case& c, int howmany, bool reference) {
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        const int n = c.n;
        vrek_plan p = plan_for(c, dir, VREK_ESTIMATE);
        ASSERT_NE(p, nullptr) << c.recipe;
        std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * howmany, n + 1);
        std::vector<vrek_complex> batch(x.size()), alone(n);
        vrek(p, howmany, x.data(), 1, n, batch.data(), 1, n);
        for (int t = 0; t < howmany; ++t) {
            const std::size_t at = static_cast<std::size_t>(t) * n;
            vrek_one(p, x.data() + at, alone.data());
            EXPECT_EQ(std::memcmp(batch.data() + at, alone.data(), n * sizeof(vrek_complex)), 0)
                << "n = " << n << " " << c.recipe << " dir = " << dir << " transform " << t << " of " << howmany;
            if (reference) {
                EXPECT_LT(ref::relative_error(batch.data() + at, 1, ref::transform(ref::widen(x.data() + at, n), dir)),
                          kTolerance)
                    << "n = " << n << " dir = " << dir << " transform " << t;
            }
        }
        vrek_destroy_plan(p);
    }
}

TEST(Codelets, ContiguousBatchesMatchCallsAlone) {
    for (const Case& c : whole_cases()) expect_batch_matches_calls_alone(c, 6, true);
}

// Batches beyond the second-level cache (2 MB of input and output) run the
// forms that only pay there.
TEST(Codelets, ContiguousBatchesBeyondTheCacheMatchCallsAlone) {
    for (const Case& c : whole_cases())
        if (!c.recipe.empty()) expect_batch_matches_calls_alone(c, (1 << 21) / (32 * c.n) + 1, false);
}

// The algorithm line names the whole split, S x (R x M) = n, to its end,
// S the sections of the recipe (that wisdom gave the plan).
TEST(Codelets, TwoPassPlansDescribeTheirWholeSplit) {
    for (const Case& c : whole_cases()) {
        if (c.recipe.empty()) continue;
        vrek_plan p = plan_for(c, VREK_FORWARD, VREK_ESTIMATE);
        ASSERT_NE(p, nullptr);
        testing::internal::CaptureStdout();
        vrek_print_plan(p);
        const std::string text = testing::internal::GetCapturedStdout();
        vrek_destroy_plan(p);
        EXPECT_NE(text.find("recipe: " + c.recipe + "\n"), std::string::npos) << text;
        const std::size_t at = text.find("algorithm: "), end = text.find('\n', at);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, end - at);
        const std::size_t open = line.find(" = ");
        ASSERT_NE(open, std::string::npos) << line;
        int s = 0, r = 0, m = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + open, " = %d x (%d x %d)", &s, &r, &m), 3) << line;
        EXPECT_EQ(c.recipe.substr(c.recipe.find(',') + 1), std::to_string(s) + ")") << line;
        EXPECT_EQ(s * r * m, c.n) << line;
        EXPECT_EQ(line.back(), ')') << line;
    }
}

}  // namespace
