// Plans made for callers that promise unit strides (the real transforms'
// inner plans) own less scratch; they must still batch correctly and must
// refuse strided data rather than overrun that scratch.
#include <gtest/gtest.h>

#include <vector>

#include "complex/planner.h"
#include "reference.h"
#include <vrek/vrek.h>

namespace {

vrek_plan unit_stride_plan(int n, int flags) {
    return vrk::cx::create_complex_plan(n, VREK_FORWARD, flags, nullptr, 0, nullptr, 0, true);
}

TEST(UnitStridePlans, ContiguousBatchesInAndOutOfPlace) {
    // Even and odd step counts, Rader and Bluestein.
    for (int n : {12, 64, 97, 1517})
        for (int flags : {0, VREK_NO_BATCHING, VREK_FLAG_128}) {
            const int howmany = 5;
            vrek_plan p = unit_stride_plan(n, flags);
            ASSERT_NE(p, nullptr);
            std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(n) * howmany, n);
            std::vector<vrek_complex> y(x.size()), z = x;
            vrek(p, howmany, x.data(), 1, n, y.data(), 1, n);
            vrek(p, howmany, z.data(), 1, n, nullptr, 1, n);
            vrek_destroy_plan(p);
            for (int t = 0; t < howmany; ++t) {
                auto want = ref::transform(ref::widen(&x[static_cast<std::size_t>(t) * n], n), VREK_FORWARD);
                EXPECT_LT(ref::relative_error(&y[static_cast<std::size_t>(t) * n], 1, want), 1e-14)
                    << "n=" << n << " flags=" << flags << " transform " << t;
                EXPECT_LT(ref::relative_error(&z[static_cast<std::size_t>(t) * n], 1, want), 1e-14)
                    << "in place, n=" << n << " flags=" << flags << " transform " << t;
            }
        }
}

TEST(UnitStridePlansDeathTest, StridedCallsEndTheProgram) {
    vrek_plan p = unit_stride_plan(64, 0);
    ASSERT_NE(p, nullptr);
    std::vector<vrek_complex> x(64 * 4), y(x.size());
    EXPECT_DEATH(vrek(p, 4, x.data(), 4, 1, y.data(), 4, 1), "unit strides");
    vrek_destroy_plan(p);
}

}  // namespace
