// The cyclic shift of the randomized verification and the gap sentinels of
// the one-dimensional runs.
#include <gtest/gtest.h>

#include <vector>

#include "../../complex/complex_tests.h"
#include "correctness_runs.h"

namespace {

std::vector<vrek_complex> numbered(int count)
{
    std::vector<vrek_complex> a(count);
    for (int i = 0; i < count; ++i)
        a[i] = {(double)i, -(double)i};
    return a;
}

std::vector<double> real_parts(const std::vector<vrek_complex> &a)
{
    std::vector<double> r;
    for (const vrek_complex &c : a)
        r.push_back(c.re);
    return r;
}

TEST(RotateArray, OneDimensionShiftsByOne)
{
    const std::vector<vrek_complex> src = numbered(4);
    std::vector<vrek_complex> dst(4);
    rotate_array(dst.data(), src.data(), 4, 1, 1);
    EXPECT_EQ(real_parts(dst), (std::vector<double>{1, 2, 3, 0}));
    EXPECT_EQ(dst[3].im, 0.0);
    EXPECT_EQ(dst[0].im, -1.0);

    std::vector<vrek_complex> one(1);
    rotate_array(one.data(), src.data(), 1, 1, 1);
    EXPECT_EQ(one[0].re, 0.0);
}

TEST(RotateArray, TwoByThreeAlongEachDimension)
{
    // Rows {0 1 2} and {3 4 5}.
    const std::vector<vrek_complex> src = numbered(6);
    std::vector<vrek_complex> dst(6);

    rotate_array(dst.data(), src.data(), 2, 1, 3); // along dimension 0: rows swap
    EXPECT_EQ(real_parts(dst), (std::vector<double>{3, 4, 5, 0, 1, 2}));

    rotate_array(dst.data(), src.data(), 3, 2, 1); // along dimension 1: each row turns
    EXPECT_EQ(real_parts(dst), (std::vector<double>{1, 2, 0, 4, 5, 3}));
}

TEST(RotateArray, MiddleDimensionOfThree)
{
    // 2 x 3 x 2: the shift along the middle dimension moves pairs within each block.
    const std::vector<vrek_complex> src = numbered(12);
    std::vector<vrek_complex> dst(12);
    rotate_array(dst.data(), src.data(), 3, 2, 2);
    EXPECT_EQ(real_parts(dst), (std::vector<double>{2, 3, 4, 5, 0, 1, 8, 9, 10, 11, 6, 7}));
}

struct sentinel_case {
    long i;
    int s, k;
    double in_re, in_im, out_re, out_im;
};

TEST(GapSentinels, DependOnThePosition)
{
    const sentinel_case cases[] = {
        {1, 3, 1, 4, 2, -2, -4},   // index 4 of a stride-3 array
        {7, 3, 2, 23, 19, -19, -23},
        {0, 2, 1, 1, -1, 1, -1},   // out[1] of a stride-2 output
        {1, 2, 1, 3, 1, -1, -3},   // out[3]
    };
    for (const sentinel_case &c : cases) {
        SCOPED_TRACE(c.i * c.s + c.k);
        EXPECT_EQ(input_gap_re(c.i, c.s, c.k), c.in_re);
        EXPECT_EQ(input_gap_im(c.i, c.s, c.k), c.in_im);
        EXPECT_EQ(output_gap_re(c.i, c.s, c.k), c.out_re);
        EXPECT_EQ(output_gap_im(c.i, c.s, c.k), c.out_im);
    }
}

} // namespace
