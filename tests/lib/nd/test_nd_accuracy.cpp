// Multi-dimensional transforms against the naive long-double DFT.
#include <gtest/gtest.h>

#include <cstring>

#include "nd_reference.h"

using ndtest::Shape;

namespace {

// Lengths 1, 2, primes and composites, ranks 1 to 6, and rank 20.
const std::vector<Shape> kShapes = {
    {1},       {7},          {8, 4},          {3, 5, 2},           {16, 1, 9},
    {2, 3, 4, 5}, {1, 1, 1},  {13, 2},        {2, 1, 3, 2, 2, 3},  {5, 6, 1, 4},
    {1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
};

// One input and its reference per shape and direction, checked against a
// plan for each set of flags.
void expect_transform(const Shape& s, int dir, std::initializer_list<int> flag_sets) {
    const std::int64_t n = ndtest::points(s);
    auto x = ndtest::random_vector(n, 17u + static_cast<unsigned>(n));
    const auto want = ndtest::naive_dft(s, dir, x);
    const auto input = x;
    for (int flags : flag_sets) {
        vreknd_plan p = vreknd_create_plan(static_cast<int>(s.size()), s.data(), dir, flags);
        ASSERT_NE(p, nullptr) << ndtest::name_of(s);
        std::vector<vrek_complex> y(static_cast<size_t>(n));
        vreknd_one(p, x.data(), y.data());
        EXPECT_LT(ndtest::relative_error(y.data(), 1, want), ndtest::kTolerance)
            << ndtest::name_of(s) << " dir " << dir << " flags " << flags;
        EXPECT_EQ(0, std::memcmp(x.data(), input.data(), x.size() * sizeof(vrek_complex)));
        vreknd_destroy_plan(p);
    }
}

}  // namespace

TEST(NdAccuracy, MatchesNaiveDftForEveryShapeAndDirection) {
    for (const Shape& s : kShapes)
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) expect_transform(s, dir, {VREK_ESTIMATE});
    vrek_check_memory_leaks();
}

TEST(NdAccuracy, MeasuredPlansAgree) {
    for (const Shape& s : {Shape{8, 4}, Shape{3, 5, 2}, Shape{9, 10}})
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) expect_transform(s, dir, {VREK_MEASURE});
    vrek_check_memory_leaks();
}

// Enough lines that forced gathering runs in several groups per pass, the
// last one partial.
TEST(NdAccuracy, LargerShapesThroughGroupedPasses) {
    for (const Shape& s : {Shape{37, 24}, Shape{6, 5, 40}, Shape{20, 2, 64}})
        for (int dir : {VREK_FORWARD, VREK_BACKWARD})
            expect_transform(s, dir, {VREK_ESTIMATE, VREK_FORCE_BUFFERED});
    vrek_check_memory_leaks();
}
