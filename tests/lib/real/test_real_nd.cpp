// Multi-dimensional real transforms against the complex library's nd
// transform of the same data: out of place over interleaved strides, and
// the padded in-place layout with interleaved batches.
#include <algorithm>

#include "real_reference.h"

namespace {

using namespace realtest;
using Shape = std::vector<int>;

// Splits a shape into rows along the last dimension. For 4x6, total is 24, last 6, other 4 (the
// rows) and ncomplex 4, because a row of 6 reals has 6/2+1 independent spectrum values. The shape
// must have at least one dimension, since the last one is read and divided by.
struct Sizes {
    i64 total, last, other, ncomplex;
    explicit Sizes(const Shape& s) {
        total = 1;
        for (int d : s) total *= d;
        last = s.back();
        other = total / last;
        ncomplex = last / 2 + 1;
    }
};

std::string name_of(const Shape& s) {
    std::string r;
    for (size_t k = 0; k < s.size(); ++k) {
        if (k) r += 'x';
        r += std::to_string(s[k]);
    }
    return r;
}

// Random reals x and the complex library's spectrum of them.
struct Problem {
    // Must stay ahead of x: members are initialised in declaration order, and x takes its length
    // from z.total.
    Sizes z;
    std::vector<double> x;
    CVec spectrum;
    Problem(const Shape& s) : z(s), x(z.total) {
        CVec c(z.total);
        // One draw goes to both places: the inner assignment stores it in x and yields it as the
        // real part, so the reference spectrum belongs to exactly these reals.
        for (i64 k = 0; k < z.total; ++k) c[k] = {x[k] = random_real(), 0.0};
        spectrum = complex_transform_nd(s, c);
    }
    // The reference keeps the full spectrum, z.last values per row, while the real transforms hold
    // only z.ncomplex per row. The row step here is therefore z.last: in 4x6, row 2, value 3 is
    // spectrum[15], but element 11 of a packed half spectrum. Callers keep q below z.ncomplex.
    const vrek_complex& want(i64 r, i64 q) const { return spectrum[r * z.last + q]; }
};

// Ranks 2 and 3 go through their own creation functions and the other ranks through the general
// one, so the shape list decides which entry points are exercised.
rvreknd_plan make_plan(const Shape& s, int dir, int flags) {
    const int rank = static_cast<int>(s.size());
    if (rank == 2) return rvrek2d_create_plan(s[0], s[1], dir, flags);
    if (rank == 3) return rvrek3d_create_plan(s[0], s[1], s[2], dir, flags);
    return rvreknd_create_plan(rank, s.data(), dir, flags);
}

// Runs forward, then backward on the forward result, for the nine stride pairs with one pair of
// plans, so a plan must not depend on the strides of an earlier call.
void out_of_place(const Shape& s, int flags) {
    const Problem P(s);
    const Sizes& z = P.z;
    rvreknd_plan f = make_plan(s, VREK_FORWARD, flags), b = make_plan(s, VREK_BACKWARD, flags);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    for (int is = 1; is <= 3; ++is)
        for (int os = 1; os <= 3; ++os) {
            SCOPED_TRACE(testing::Message() << name_of(s) << " flags=" << flags << " is=" << is << " os=" << os);
            // Transforms sit at distance 1 inside a stride, so no more than the smaller stride can
            // fit on both sides. With is=3 and os=2, two transforms run and every third real is a
            // gap that must keep its marker.
            const int h = std::min(is, os);
            std::vector<double> rin(z.total * is), rout(z.total * is);
            CVec cbuf(z.other * z.ncomplex * os);
            // The output markers are the negated input ones, so a value copied from the input gaps
            // to the same place in the output still shows up as a change.
            for (size_t i = 0; i < rin.size(); ++i) rin[i] = marker(i), rout[i] = -marker(i);
            for (size_t i = 0; i < cbuf.size(); ++i) cbuf[i] = {marker(i), -marker(i)};
            // Copy c is the data times c+1. The transform is linear, so its spectrum is the
            // reference times c+1, and results swapped between interleaved transforms fail the
            // comparison without a separate reference for each.
            for (i64 k = 0; k < z.total; ++k)
                for (int c = 0; c < h; ++c) rin[k * is + c] = P.x[k] * (c + 1);
            const std::vector<double> rin_before = rin;

            rvreknd_real_to_complex(f, h, rin.data(), is, 1, cbuf.data(), os, 1);
            for (size_t i = 0; i < rin.size(); ++i) ASSERT_TRUE(same_bits(rin[i], rin_before[i])) << "input changed";
            ErrorMeter ef;
            for (i64 r = 0; r < z.other; ++r)
                for (i64 q = 0; q < z.ncomplex; ++q)
                    for (i64 c = 0; c < os; ++c) {
                        // Slots with c below h hold results; the others belong to no transform and
                        // must still carry both halves of their marker.
                        const vrek_complex& got = cbuf[(r * z.ncomplex + q) * os + c];
                        if (c < h) {
                            ef.add(got.re, P.want(r, q).re * (c + 1));
                            ef.add(got.im, P.want(r, q).im * (c + 1));
                        } else {
                            const i64 i = (r * z.ncomplex + q) * os + c;
                            ASSERT_TRUE(same_bits(got.re, marker(i)) && same_bits(got.im, -marker(i)))
                                << "complex gap " << i << " overwritten";
                        }
                    }
            EXPECT_LT(ef.relative(), kTolerance);

            const CVec cbuf_before = cbuf;
            // The backward input is the forward output just checked, gaps included. Neither
            // direction scales, so the round trip returns the data times z.total, which the
            // comparison below divides out.
            rvreknd_complex_to_real(b, h, cbuf.data(), os, 1, rout.data(), is, 1);
            ASSERT_EQ(std::memcmp(cbuf.data(), cbuf_before.data(), cbuf.size() * sizeof(vrek_complex)), 0)
                << "complex input changed";
            ErrorMeter eb;
            for (i64 k = 0; k < z.total; ++k)
                for (int c = 0; c < is; ++c) {
                    const i64 i = k * is + c;
                    if (c < h)
                        eb.add(rout[i] / z.total, P.x[k] * (c + 1));
                    else
                        ASSERT_TRUE(same_bits(rout[i], -marker(i))) << "real gap " << i << " overwritten";
                }
            EXPECT_LT(eb.relative(), kTolerance);
        }
    rvreknd_destroy_plan(f);
    rvreknd_destroy_plan(b);
}

// Stride s, s transforms at distance 1: the real view of one transform and
// the complex view of another share every row block.
void in_place(const Shape& s, int flags, const std::vector<int>& strides = {1, 2, 3}) {
    // The reference is computed once; each stride refills the array from P.x, as the transforms
    // overwrite it.
    const Problem P(s);
    const Sizes& z = P.z;
    // Sized for the largest stride and shared by all. A row takes 2*ncomplex reals, not last: 6
    // reals are padded to 8 and 5 to 6, so that the half spectrum fits in the same row.
    std::vector<double> a(2 * z.other * z.ncomplex * *std::max_element(strides.begin(), strides.end()));
    const int rank = static_cast<int>(s.size());
    // Planned with stride 3 on this array but run with every stride in the list. The data is
    // written only after both plans exist, so nothing relies on the array surviving plan creation.
    rvreknd_plan f = rvreknd_create_plan_specific(rank, s.data(), VREK_FORWARD, flags | VREK_IN_PLACE, a.data(), 3,
                                                  nullptr, 0);
    rvreknd_plan b = make_plan(s, VREK_BACKWARD, flags | VREK_IN_PLACE);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    for (int st : strides) {
        SCOPED_TRACE(testing::Message() << name_of(s) << " in place, flags=" << flags << " stride=" << st);
        for (i64 r = 0; r < z.other; ++r)
            for (i64 j = 0; j < z.last; ++j)
                for (int c = 0; c < st; ++c) a[(2 * z.ncomplex * r + j) * st + c] = P.x[r * z.last + j] * (c + 1);
        // Stride 1 goes through the single-transform call, larger strides through the batched one,
        // so the default stride list covers both.
        if (st == 1)
            rvreknd_one_real_to_complex(f, a.data(), nullptr);
        else
            rvreknd_real_to_complex(f, st, a.data(), st, 1, nullptr, st, 1);
        // The same doubles read as complex values. With stride 2, the reals of transform 1 start
        // at doubles 1, 3, 5, while its first complex value lies in doubles 2 and 3, and double 2
        // held a real of transform 0. A row block must thus be read for all its transforms before
        // results are written over it.
        const vrek_complex* cv = reinterpret_cast<const vrek_complex*>(a.data());
        ErrorMeter ef;
        for (i64 r = 0; r < z.other; ++r)
            for (i64 q = 0; q < z.ncomplex; ++q)
                for (int c = 0; c < st; ++c) {
                    ef.add(cv[(z.ncomplex * r + q) * st + c].re, P.want(r, q).re * (c + 1));
                    ef.add(cv[(z.ncomplex * r + q) * st + c].im, P.want(r, q).im * (c + 1));
                }
        EXPECT_LT(ef.relative(), kTolerance);

        // Works on the spectrum the forward call left in the array; the padding is not part of the
        // comparison that follows.
        rvreknd_complex_to_real(b, st, reinterpret_cast<vrek_complex*>(a.data()), st, 1, nullptr, st, 1);
        ErrorMeter eb;
        for (i64 r = 0; r < z.other; ++r)
            for (i64 j = 0; j < z.last; ++j)
                for (int c = 0; c < st; ++c)
                    eb.add(a[(2 * z.ncomplex * r + j) * st + c] / z.total, P.x[r * z.last + j] * (c + 1));
        EXPECT_LT(eb.relative(), kTolerance);
    }
    rvreknd_destroy_plan(f);
    rvreknd_destroy_plan(b);
}

class RealMultiDim : public testing::TestWithParam<Shape> {};

// The leak check ends the process if a library block is still live, so both helpers destroy their
// plans before returning.
TEST_P(RealMultiDim, OutOfPlaceAndPaddedInPlaceMatchComplexTransform) {
    for (int flags : {0, VREK_FLAG_128, VREK_NO_BATCHING | VREK_FORCE_BUFFERED}) {
        out_of_place(GetParam(), flags);
        in_place(GetParam(), flags);
    }
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

// More interleaved transforms than a plan's row-block buffer holds at first.
TEST(RealMultiDimWide, ManyInterleavedTransformsInPlace) {
    // One plan runs both strides in rising order: a row block is 8*20 = 160 doubles, then 8*40 =
    // 320, so the second call needs more room than the first.
    in_place(Shape{3, 6}, 0, {20, 40});
    in_place(Shape{2, 5}, VREK_FLAG_128, {40});
    vrek_check_memory_leaks();
}

// Ranks 1 to 3 and 5; odd and even last dimensions; unit dimensions; rows
// long enough for the vector split.
INSTANTIATE_TEST_SUITE_P(Shapes, RealMultiDim,
                         testing::Values(Shape{1}, Shape{8}, Shape{7}, Shape{1, 1}, Shape{4, 6}, Shape{3, 5},
                                         Shape{5, 1}, Shape{6, 2}, Shape{2, 3, 4}, Shape{3, 4, 5},
                                         Shape{2, 3, 2, 3, 4}, Shape{3, 64}, Shape{2, 2, 256}),
                         [](const testing::TestParamInfo<Shape>& i) { return name_of(i.param); });

}  // namespace
