// Strides, distances, batches, in place and out of place, and the flags
// that change the execution path.  Every element outside a call's pattern
// holds a sentinel that must survive bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reference.h"
#include <vrek/vrek.h>

namespace {

struct Layout {
    int is, idist, os, odist, howmany;
};

// Element j of transform t sits at base + t*dist + j*stride; the array
// spans every such index (strides and distances may be negative).
struct Strided {
    std::vector<vrek_complex> data;
    long long base;

    Strided(long long n, int stride, int dist, int howmany, double tag) {
        long long lo = 0, hi = 0;
        for (long long t : {0LL, howmany - 1LL})
            for (long long j : {0LL, n - 1}) {
                long long i = t * dist + j * stride;
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
        base = -lo;
        data.resize(hi - lo + 1);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = {tag + static_cast<double>(i), -tag - static_cast<double>(i)};
    }
    vrek_complex* at(long long t, long long j, int stride, int dist) { return &data[base + t * dist + j * stride]; }
};

bool same_bits(const vrek_complex& a, const vrek_complex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs one call and checks the result against the reference, the input
// against its copy (out of place) and every gap against its sentinel.
// Returns the outputs, transform after transform, for comparisons.
std::vector<vrek_complex> run_case(int n, int dir, int flags, const Layout& L, bool in_place) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " dir=" << dir << " flags=" << flags << " is=" << L.is
                                    << " idist=" << L.idist << " os=" << L.os << " odist=" << L.odist
                                    << " howmany=" << L.howmany << (in_place ? " in place" : " out of place"));
    Strided in(n, L.is, L.idist, L.howmany, 0.5);
    Strided out(n, in_place ? L.is : L.os, in_place ? L.idist : L.odist, L.howmany, 1e6 + 0.25);
    std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * L.howmany, n + L.howmany);
    for (int t = 0; t < L.howmany; ++t)
        for (int j = 0; j < n; ++j) *in.at(t, j, L.is, L.idist) = x[t * n + j];
    const std::vector<vrek_complex> in_before = in.data, out_before = out.data;

    vrek_plan p = vrek_create_plan(n, dir, flags | (in_place ? VREK_IN_PLACE : 0));
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    if (in_place)
        vrek(p, L.howmany, in.at(0, 0, L.is, L.idist), L.is, L.idist, nullptr, 0, 0);
    else
        vrek(p, L.howmany, in.at(0, 0, L.is, L.idist), L.is, L.idist, out.at(0, 0, L.os, L.odist), L.os, L.odist);
    vrek_destroy_plan(p);

    Strided& res = in_place ? in : out;
    const int rs = in_place ? L.is : L.os, rd = in_place ? L.idist : L.odist;
    const std::vector<vrek_complex>& res_before = in_place ? in_before : out_before;
    std::vector<bool> owned(res.data.size(), false);
    std::vector<vrek_complex> got;
    for (int t = 0; t < L.howmany; ++t) {
        std::vector<vrek_complex> y(n);
        for (int j = 0; j < n; ++j) {
            y[j] = *res.at(t, j, rs, rd);
            owned[res.base + static_cast<long long>(t) * rd + static_cast<long long>(j) * rs] = true;
        }
        double e = ref::relative_error(y.data(), 1, ref::transform(ref::widen(&x[t * n], n), dir));
        EXPECT_LT(e, 1e-14) << "transform " << t;
        got.insert(got.end(), y.begin(), y.end());
    }
    for (std::size_t i = 0; i < res.data.size(); ++i) {
        if (!owned[i]) {
            EXPECT_TRUE(same_bits(res.data[i], res_before[i])) << "gap " << i << " written";
        }
    }
    if (!in_place) {
        for (std::size_t i = 0; i < in.data.size(); ++i)
            EXPECT_TRUE(same_bits(in.data[i], in_before[i])) << "input element " << i << " written";
    }
    return got;
}

const int kLengths[] = {1, 12, 64, 97, 1009, 1536};
// The last set also carries a bit the library does not know.
const int kFlagSets[] = {0, VREK_FLAG_128, VREK_NO_BATCHING, VREK_FLAG_128 | VREK_NO_BATCHING | (1 << 20)};

std::vector<Layout> layouts(int n) {
    return {
        {1, n, 1, n, 1},                  // one transform, unit strides
        {1, n, 1, n, 5},                  // contiguous batch
        {1, n + 3, 1, n + 5, 4},          // unit strides, gaps between vectors
        {3, 3 * n, 2, 2 * n, 3},          // strided vectors one after another
        {5, 1, 5, 1, 5},                  // interleaved fields
        {11, 1, 11, 1, 11},               // interleaved, blocks of eight lanes and the rest
        {2, 2 * n + 3, 4, 1, 4},          // gaps between vectors; interleaved output
        {-2, -2 * n, 1, n, 3},            // negative stride and distance
        {1, n, -3, -1, 2},                // negative output stride
    };
}

TEST(Layout, EveryPathIsRightAndLeavesGapsAlone) {
    for (int n : kLengths)
        for (int flags : kFlagSets)
            for (const Layout& L : layouts(n))
                for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
                    std::vector<vrek_complex> a = run_case(n, dir, flags, L, false);
                    Layout same_in{L.is, L.idist, L.is, L.idist, L.howmany};
                    std::vector<vrek_complex> b = run_case(n, dir, flags, same_in, true);
                    // The two may take different vector paths, so agree to rounding only.
                    ASSERT_EQ(a.size(), b.size());
                    EXPECT_LT(ref::relative_error(a.data(), 1, ref::widen(b.data(), b.size())), 1e-15)
                        << "n=" << n << " flags=" << flags;
                }
}

// Out of place with out == in and equal strides is an in-place call; a
// null output with a plan made without VREK_IN_PLACE is one too.
TEST(Layout, InPlaceRecognisedWithoutTheFlag) {
    const int n = 60;
    std::vector<vrek_complex> x = ref::random_input(n, 3);
    std::vector<ref::LC> want = ref::transform(ref::widen(x.data(), n), VREK_FORWARD);
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    std::vector<vrek_complex> a = x, b = x;
    vrek(p, 1, a.data(), 1, n, a.data(), 1, n);
    vrek(p, 1, b.data(), 1, n, nullptr, 0, 0);
    vrek_destroy_plan(p);
    EXPECT_LT(ref::relative_error(a.data(), 1, want), 1e-15);
    EXPECT_LT(ref::relative_error(b.data(), 1, want), 1e-15);
}

// A specific plan runs on any arrays and strides, not only the ones it was
// planned with.
TEST(Layout, SpecificPlansRunOnOtherArrays) {
    const int n = 48;
    std::vector<vrek_complex> pin(3 * n), pout(2 * n);
    for (int flags : {VREK_ESTIMATE, VREK_MEASURE}) {
        vrek_plan p = vrek_create_plan_specific(n, VREK_BACKWARD, flags, pin.data(), 3, pout.data(), 2);
        ASSERT_NE(p, nullptr);
        std::vector<vrek_complex> x = ref::random_input(n, 9), y(n);
        vrek(p, 1, x.data(), 1, n, y.data(), 1, n);
        EXPECT_LT(ref::relative_error(y.data(), 1, ref::transform(ref::widen(x.data(), n), VREK_BACKWARD)), 1e-15);
        vrek_destroy_plan(p);
    }
    vrek_plan q = vrek_create_plan_specific(n, VREK_FORWARD, VREK_MEASURE | VREK_IN_PLACE, pin.data(), 1, nullptr, 0);
    ASSERT_NE(q, nullptr);
    std::vector<vrek_complex> x = ref::random_input(2 * n, 4), y = x;
    vrek(q, 1, y.data(), 2, 1, nullptr, 0, 0);
    EXPECT_LT(ref::relative_error(y.data(), 2, ref::transform(ref::widen(x.data(), n, 2), VREK_FORWARD)), 1e-15);
    vrek_destroy_plan(q);
}

TEST(Layout, NoTransformsTouchNothing) {
    const int n = 16;
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    std::vector<vrek_complex> x = ref::random_input(n, 1), y = ref::random_input(n, 2);
    const std::vector<vrek_complex> x0 = x, y0 = y;
    for (int howmany : {0, -1}) vrek(p, howmany, x.data(), 1, n, y.data(), 1, n);
    vrek_destroy_plan(p);
    EXPECT_EQ(std::memcmp(x.data(), x0.data(), n * sizeof(vrek_complex)), 0);
    EXPECT_EQ(std::memcmp(y.data(), y0.data(), n * sizeof(vrek_complex)), 0);
}

}  // namespace
