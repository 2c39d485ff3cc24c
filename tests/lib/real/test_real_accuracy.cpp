// Norm-wise accuracy of one-dimensional real transforms against the
// long-double reference, both directions, over the lengths of every line
// kernel form (short, quarters, eighths) and of the sub-plan path around
// them; and each build's line kernels where the processor runs them, so
// that the forms plans take elsewhere are checked here too.  A summary of
// the errors is printed at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../complex/reference.h"
#include "complex/kernel_table.h"
#include "real/line_kernels.h"
#include <vrek/rvrek.h>

namespace {

using ref::LC;

std::vector<double> errors;

class Summary : public ::testing::Environment {
public:
    void TearDown() override {
        if (errors.empty()) return;
        std::vector<double> e = errors;
        std::sort(e.begin(), e.end());
        std::printf("[ accuracy ] %zu real transforms: worst %.3g, median %.3g\n", e.size(), e.back(), e[e.size() / 2]);
    }
};
const auto* summary = ::testing::AddGlobalTestEnvironment(new Summary);

constexpr double kTolerance = 2e-15;

// The reference result of one real transform of x: the half-complex
// spectrum (forward) or the real line of the spectrum x (backward).
std::vector<long double> reference(int n, int dir, const std::vector<double>& x) {
    std::vector<LC> c(n);
    if (dir == VREK_FORWARD) {
        for (int j = 0; j < n; ++j) c[j] = LC(x[j], 0.0L);
    } else {
        c[0] = LC(x[0], 0.0L);
        for (int k = 1; 2 * k < n; ++k) {
            c[k] = LC(x[k], x[n - k]);
            c[n - k] = std::conj(c[k]);
        }
        if (n % 2 == 0) c[n / 2] = LC(x[n / 2], 0.0L);
    }
    const std::vector<LC> y = ref::transform(c, dir);
    std::vector<long double> r(n);
    if (dir == VREK_BACKWARD) {
        for (int j = 0; j < n; ++j) r[j] = y[j].real();
        return r;
    }
    r[0] = y[0].real();
    for (int k = 1; 2 * k < n; ++k) {
        r[k] = y[k].real();
        r[n - k] = y[k].imag();
    }
    if (n % 2 == 0) r[n / 2] = y[n / 2].real();
    return r;
}

// The error of run(x, y), one transform of n reals from x to y.
template <class Run>
double error_of(int n, int dir, const Run& run) {
    const std::vector<vrek_complex> draw = ref::random_input((n + 1) / 2, static_cast<unsigned>(n));
    std::vector<double> x(n), y(n);
    for (int j = 0; j < n; ++j) x[j] = j % 2 ? draw[j / 2].im : draw[j / 2].re;
    const std::vector<long double> want = reference(n, dir, x);
    run(x, y);
    long double e = 0, w = 0;
    for (int j = 0; j < n; ++j) {
        e += (y[j] - want[j]) * (y[j] - want[j]);
        w += want[j] * want[j];
    }
    return static_cast<double>(sqrtl(e / w));
}

double measured_error(int n, int dir) {
    rvrek_plan p = rvrek_create_plan(n, dir, VREK_ESTIMATE);
    EXPECT_NE(p, nullptr) << "n = " << n;
    if (!p) return 1;
    const double e = error_of(n, dir, [&](std::vector<double>& x, std::vector<double>& y) {
        rvrek(p, 1, x.data(), 1, n, y.data(), 1, n);
    });
    rvrek_destroy_plan(p);
    return e;
}

class RealAccuracy : public testing::TestWithParam<int> {};

TEST_P(RealAccuracy, WithinToleranceOfTheLongDoubleReference) {
    const int n = GetParam();
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        const double e = measured_error(n, dir);
        errors.push_back(e);
        EXPECT_LT(e, kTolerance) << "n = " << n << " dir = " << dir;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RealAccuracy,
                         testing::Values(2, 6, 32, 64, 100, 128, 256, 512, 1000, 1024, 2048, 4096, 8192, 16384));

// Each build's kernels, out of place and in place (in == out), for every
// length with a line kernel: the short ones, every even length up to 128
// that has one, and the powers of two beyond.
TEST(RealAccuracy, LineKernelsOfEachBuild) {
    std::vector<int> lengths;
    for (int n = 2; n <= 128; n += 2) lengths.push_back(n);
    for (int n = 256; n <= 8192; n *= 2) lengths.push_back(n);
    using Entry = vrk::real::LineKernel (*)(std::int64_t, int);
    struct Build {
        const char* name;
        bool runs;
        Entry entry;
    };
    const Build builds[] = {{"avx2", vrk::cx::cpu_has_avx2(), vrk::real::avx2_line_kernel},
                            {"avx512vl", vrk::cx::cpu_has_avx512vl(), vrk::real::avx512vl_line_kernel}};
    for (const Build& b : builds) {
        if (!b.runs) continue;
        for (int n : lengths)
            for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
                const vrk::real::LineKernel k = b.entry(n, dir);
                if (!k.fn) continue;
                SCOPED_TRACE(testing::Message() << b.name << " " << k.form << " n = " << n << " dir = " << dir);
                EXPECT_LT(error_of(n, dir, [&](std::vector<double>& x, std::vector<double>& y) {
                              k.fn(x.data(), y.data());
                          }),
                          kTolerance);
                EXPECT_LT(error_of(n, dir, [&](std::vector<double>& x, std::vector<double>& y) {
                              y = x;
                              k.fn(y.data(), y.data());
                          }),
                          kTolerance);
            }
    }
    if (vrk::cx::cpu_has_avx512vl()) {
        EXPECT_STREQ(vrk::real::avx512vl_line_kernel(1024, VREK_FORWARD).form, "eighths");
    }
}

}  // namespace
