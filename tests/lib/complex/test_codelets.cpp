// The short lengths run as whole straight-line transforms (up to 64) or as
// quarters of two codelet passes (128 to 2048; one packed body of 128 where
// 512-bit registers serve): one transform alone, four or two side by side
// in vector lanes (strided batches), and contiguous batches, in place and
// not.  Each transform of a batch must match the reference wherever it sits
// in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reference.h"
#include <vrek/vrek.h>

namespace {

constexpr double kTolerance = 2e-15;

std::vector<int> whole_lengths() {
    std::vector<int> n;
    for (int len = 2; len <= 64; ++len) n.push_back(len);
    for (int len : {128, 256, 512, 1024, 2048}) n.push_back(len);
    return n;
}

// howmany = 7 runs a block of four lanes, one of two and one alone.
TEST(Codelets, StridedBatchesMatchTheReference) {
    const int howmany = 7, stride = 3;
    for (int n : whole_lengths())
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            vrek_plan p = vrek_create_plan(n, dir, VREK_ESTIMATE);
            ASSERT_NE(p, nullptr);
            const int dist = n * stride + 1;
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(dist) * howmany, n), y(x.size());
            vrek(p, howmany, x.data(), stride, dist, y.data(), stride, dist);
            for (int t = 0; t < howmany; ++t) {
                auto want = ref::transform(ref::widen(x.data() + t * dist, n, stride), dir);
                EXPECT_LT(ref::relative_error(y.data() + t * dist, stride, want), kTolerance)
                    << "n = " << n << " dir = " << dir << " transform " << t;
            }
            vrek_destroy_plan(p);
        }
}

TEST(Codelets, ContiguousBatchesInPlace) {
    const int howmany = 5;
    for (int n : whole_lengths())
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            vrek_plan p = vrek_create_plan(n, dir, VREK_ESTIMATE | VREK_IN_PLACE);
            ASSERT_NE(p, nullptr);
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * howmany, n), y = x;
            vrek(p, howmany, y.data(), 1, n, nullptr, 1, n);
            for (int t = 0; t < howmany; ++t)
                EXPECT_LT(ref::relative_error(y.data() + t * n, 1, ref::transform(ref::widen(x.data() + t * n, n), dir)),
                          kTolerance)
                    << "n = " << n << " dir = " << dir << " transform " << t;
            vrek_destroy_plan(p);
        }
}

// A contiguous batch runs the kernels that ask for the next transform's
// input as they go: each transform must come out with the bits of a call
// on it alone, the last one included.
TEST(Codelets, ContiguousBatchesMatchCallsAlone) {
    const int howmany = 6;
    for (int n : whole_lengths())
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            vrek_plan p = vrek_create_plan(n, dir, VREK_ESTIMATE);
            ASSERT_NE(p, nullptr);
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * howmany, n + 1);
            std::vector<vrek_complex> batch(x.size()), alone(n);
            vrek(p, howmany, x.data(), 1, n, batch.data(), 1, n);
            for (int t = 0; t < howmany; ++t) {
                vrek_one(p, x.data() + t * n, alone.data());
                EXPECT_EQ(std::memcmp(batch.data() + t * n, alone.data(), n * sizeof(vrek_complex)), 0)
                    << "n = " << n << " dir = " << dir << " transform " << t;
                EXPECT_LT(ref::relative_error(batch.data() + t * n, 1, ref::transform(ref::widen(x.data() + t * n, n), dir)),
                          kTolerance)
                    << "n = " << n << " dir = " << dir << " transform " << t;
            }
            vrek_destroy_plan(p);
        }
}

// The algorithm line names the whole split, 4 x (R x M) = n, to its end.
TEST(Codelets, TwoPassPlansDescribeTheirWholeSplit) {
    for (int n : {128, 256, 512, 1024, 2048}) {
        vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
        ASSERT_NE(p, nullptr);
        testing::internal::CaptureStdout();
        vrek_print_plan(p);
        const std::string text = testing::internal::GetCapturedStdout();
        vrek_destroy_plan(p);
        const std::size_t at = text.find("algorithm: "), end = text.find('\n', at);
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, end - at);
        const std::size_t open = line.find("= 4 x (");
        ASSERT_NE(open, std::string::npos) << line;
        int r = 0, m = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + open, "= 4 x (%d x %d)", &r, &m), 2) << line;
        EXPECT_EQ(4 * r * m, n) << line;
        EXPECT_EQ(line.back(), ')') << line;
    }
}

}  // namespace
