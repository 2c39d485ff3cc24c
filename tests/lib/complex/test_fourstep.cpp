// The four-step form of large transforms: correct against the long-double
// reference for square and oblong splits and odd factors, in place and out
// of place, strided and batched (the batched-lane path included); read back
// from wisdom; the same bits whatever the thread count; and within its
// memory bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forced_plan.h"
#include "reference.h"
#include <vrek/vrek.h>

namespace {

using test_plans::forced_plan;
using test_plans::printed_recipe;

struct Shape {
    int n;
    const char* recipe;
};

// Square, n1 = 2 n2, n1 = 4 n2, odd factors, a split below the minimum
// the planner uses, and sub-transforms by codelets: two codelet passes on
// either side (quarters and eighths), and a straight-line one on the short
// side.  Factors that are multiples of eight run on blocks of eight
// columns where the 512-bit kernels run; of them, 24 x 24 puts the first
// in-place rows of A (n1 / 2 = 12 of them) mid-block.
const Shape kShapes[] = {
    {65536, "fourstep(65536,256,stockham(256,4,4,4,4),stockham(256,4,4,4,4))"},
    {32768, "fourstep(32768,256,stockham(256,4,4,4,4),stockham(128,4,4,8))"},
    {16384, "fourstep(16384,256,stockham(256,16,16),stockham(64,8,8))"},
    {6912, "fourstep(6912,108,stockham(108,4,3,3,3),stockham(64,4,4,4))"},
    {960, "fourstep(960,60,stockham(60,5,4,3),stockham(16,4,4))"},
    {131072, "fourstep(131072,512,twopass(512,4),twopass(256,4))"},
    {16384, "fourstep(16384,256,twopass(256,4),codelet(64))"},
    {65536, "fourstep(65536,256,twopass(256,8),twopass(256,8))"},
    {576, "fourstep(576,24,stockham(24,8,3),stockham(24,8,3))"},
};

void expect_matches_reference(const vrek_complex* got, long long stride, const std::vector<vrek_complex>& x,
                              long long n, long long xstride, int dir, const std::string& what) {
    double e = ref::relative_error(got, stride, ref::transform(ref::widen(x.data(), n, xstride), dir));
    EXPECT_LT(e, 1e-15) << what;
}

TEST(FourStep, MatchesReferenceInEveryLayout) {
    for (const Shape& s : kShapes)
        for (int dir : {VREK_FORWARD, VREK_BACKWARD})
            for (int in_place : {0, 1})
                for (int stride : {1, 3}) {
                    const std::string what = std::string(s.recipe) + " dir " + std::to_string(dir) +
                                             (in_place ? " in place" : " out of place") + " stride " +
                                             std::to_string(stride);
                    const int flags = in_place ? VREK_IN_PLACE : 0;
                    vrek_plan p = forced_plan(s.n, dir, flags, s.recipe);
                    ASSERT_NE(p, nullptr) << what;
                    // Two transforms, interleaved by the stride, the second
                    // one element after the first.
                    const int howmany = 2, dist = stride == 1 ? s.n : 1;
                    const std::size_t len = static_cast<std::size_t>(s.n) * stride + (howmany - 1) * dist;
                    std::vector<vrek_complex> x = ref::random_input(len, s.n + stride), y(len, {7.0, 7.0});
                    std::vector<vrek_complex> work = x;
                    vrek(p, howmany, work.data(), stride, dist, in_place ? nullptr : y.data(), stride, dist);
                    const std::vector<vrek_complex>& got = in_place ? work : y;
                    for (int t = 0; t < howmany; ++t) {
                        std::vector<vrek_complex> one(x.begin() + t * dist, x.end());
                        expect_matches_reference(got.data() + t * dist, stride, one, s.n, stride, dir,
                                                 what + " transform " + std::to_string(t));
                    }
                    if (!in_place) {
                        EXPECT_EQ(std::memcmp(work.data(), x.data(), len * sizeof(vrek_complex)), 0)
                            << what << ": input written";
                    }
                    vrek_destroy_plan(p);
                }
}

// Short four-step recipes run in batched plans through the lanes path.
TEST(FourStep, BatchedLanesMatchOneAtATime) {
    const Shape& s = kShapes[4];
    for (int in_place : {0, 1}) {
        const int flags = in_place ? VREK_IN_PLACE : 0;
        vrek_plan batched = forced_plan(s.n, VREK_FORWARD, flags, s.recipe);
        ASSERT_NE(batched, nullptr);
        const int howmany = 8;
        const std::size_t len = static_cast<std::size_t>(s.n) * howmany;
        std::vector<vrek_complex> x = ref::random_input(len, 5), y(len), work = x;
        // Interleaved: element j of transform t at j * howmany + t.
        vrek(batched, howmany, work.data(), howmany, 1, in_place ? nullptr : y.data(), howmany, 1);
        const std::vector<vrek_complex>& got = in_place ? work : y;
        for (int t = 0; t < howmany; ++t) {
            std::vector<vrek_complex> one(x.begin() + t, x.end());
            expect_matches_reference(got.data() + t, howmany, one, s.n, howmany, VREK_FORWARD,
                                     std::string(in_place ? "in place" : "out of place") + " lane " +
                                         std::to_string(t));
        }
        vrek_destroy_plan(batched);
    }
}

TEST(FourStep, WisdomKeepsTheRecipeAndRefusesBadOnes) {
    const Shape& s = kShapes[1];
    vrek_plan p = forced_plan(s.n, VREK_FORWARD, 0, s.recipe);
    ASSERT_NE(p, nullptr);
    vrek_destroy_plan(p);
    const std::string good = std::string("cplx ") + std::to_string(s.n) + " -1 0 " + s.recipe;
    ASSERT_EQ(vrek_import_wisdom_from_string(("vrek-wisdom 1\n" + good + "\nend\n").c_str()), 0);
    char* text = vrek_export_wisdom_to_string();
    EXPECT_NE(std::string(text).find(good), std::string::npos) << text;
    vrek_free(text);
    vrek_forget_wisdom();
    const char* bad[] = {
        "fourstep(32768,100,stockham(100,4,5,5),stockham(327,3,109))",  // n1 does not divide n
        "fourstep(32768,128,stockham(128,4,4,8),stockham(256,4,4,4,4))",  // n2 > n1
        "fourstep(32768,256,stockham(256,4,4,4,4),stockham(64,4,4,4))",   // sub-recipe of the wrong length
        "fourstep(32768,256,stockham(128,4,4,8),stockham(256,4,4,4,4))",  // children swapped
        "fourstep(32768,256,stockham(256,4,4,4,4))",                      // a child missing
        "fourstep(32768,2,stockham(2,2),stockham(16384,4,4,4,4,4,4,4))",  // n1 not a multiple of 4
    };
    for (const char* r : bad) {
        std::string line = "vrek-wisdom 1\ncplx 32768 -1 0 " + std::string(r) + "\nend\n";
        EXPECT_NE(vrek_import_wisdom_from_string(line.c_str()), 0) << r;
    }
    char* empty = vrek_export_wisdom_to_string();
    EXPECT_EQ(std::string(empty).find("fourstep"), std::string::npos);
    vrek_free(empty);
}

TEST(FourStep, EstimateChoosesItForLargeLengths) {
    vrek_plan p = vrek_create_plan(1 << 20, VREK_FORWARD, VREK_ESTIMATE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(printed_recipe(p).rfind("fourstep(1048576,", 0), 0u) << printed_recipe(p);
    vrek_destroy_plan(p);
    vrek_plan q = vrek_create_plan(1 << 16, VREK_FORWARD, VREK_ESTIMATE);
    EXPECT_EQ(printed_recipe(q).rfind("stockham(", 0), 0u) << printed_recipe(q);
    vrek_destroy_plan(q);
}

// Plans made under different thread counts give the same bits.
// 2^20 also streams its rows of A on several threads, out of place; on
// blocks of eight columns, with either kind of sub-transform.
TEST(FourStep, ResultsDoNotDependOnTheThreadCount) {
    const Shape quarters = {1 << 20, "fourstep(1048576,1024,twopass(1024,4),twopass(1024,4))"};
    const Shape eighths = {1 << 20, "fourstep(1048576,1024,twopass(1024,8),twopass(1024,8))"};
    for (const Shape& s : {kShapes[0], quarters, eighths}) {
        for (int in_place : {0, 1}) {
            std::vector<vrek_complex> x = ref::random_input(s.n, 11), first;
            for (int threads : {1, 2, 3, 8}) {
                ASSERT_EQ(vrek_set_threads(threads), 0);
                vrek_plan p = forced_plan(s.n, VREK_FORWARD, in_place ? VREK_IN_PLACE : 0, s.recipe);
                ASSERT_NE(p, nullptr);
                std::vector<vrek_complex> work = x, y(s.n);
                vrek_one(p, work.data(), in_place ? nullptr : y.data());
                const std::vector<vrek_complex>& got = in_place ? work : y;
                if (first.empty()) {
                    first = got;
                } else {
                    EXPECT_EQ(std::memcmp(got.data(), first.data(), s.n * sizeof(vrek_complex)), 0)
                        << "n = " << s.n << ", " << threads << " threads, in place " << in_place;
                }
                vrek_destroy_plan(p);
            }
            vrek_set_threads(1);
        }
    }
}

long long reported_peak() {
    testing::internal::CaptureStdout();
    vrek_print_max_memory_usage();
    std::string out = testing::internal::GetCapturedStdout();
    return std::atoll(out.c_str() + out.rfind(':') + 1);
}

// Beyond the caller's arrays a large plan holds at most n complex values.
// The allocator's peak is a high-water mark, so the bound is exact when the
// test runs in a process of its own (as CTest runs it) and weaker after
// other tests have raised the peak.
void expect_holds_at_most_n(int flags) {
    const int n = 1 << 20;
    std::vector<vrek_complex> x = ref::random_input(n, 3), y(n);
    const long long before = reported_peak();
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, flags);
    ASSERT_NE(p, nullptr);
    vrek_one(p, x.data(), flags == VREK_IN_PLACE ? nullptr : y.data());
    EXPECT_LE(reported_peak() - before, static_cast<long long>(n) * static_cast<long long>(sizeof(vrek_complex)));
    vrek_destroy_plan(p);
}

TEST(FourStep, LargeOutOfPlacePlanHoldsAtMostNComplexValues) { expect_holds_at_most_n(VREK_OUT_OF_PLACE); }
TEST(FourStep, LargeInPlacePlanHoldsAtMostNComplexValues) { expect_holds_at_most_n(VREK_IN_PLACE); }

}  // namespace
