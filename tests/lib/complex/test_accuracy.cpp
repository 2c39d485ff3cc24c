// Norm-wise accuracy against the long-double reference over a table of
// lengths, both directions.  A summary of the errors is printed at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "reference.h"
#include <vrek/vrek.h>

namespace {

struct Sample {
    long long n;
    int dir;
    double error;
};
std::vector<Sample> samples;

class Summary : public ::testing::Environment {
public:
    void TearDown() override {
        if (samples.empty()) return;
        std::vector<double> e;
        Sample worst = samples[0];
        for (const Sample& s : samples) {
            e.push_back(s.error);
            if (s.error > worst.error) worst = s;
        }
        std::sort(e.begin(), e.end());
        std::printf("[ accuracy ] %zu transforms: worst %.3g (n = %lld, dir %+d), median %.3g, 90th percentile %.3g\n",
                    samples.size(), worst.error, worst.n, worst.dir, e[e.size() / 2], e[e.size() * 9 / 10]);
    }
};
const auto* summary = ::testing::AddGlobalTestEnvironment(new Summary);

constexpr double kTolerance = 2e-15;

double measured_error(long long n, int dir) {
    vrek_plan p = vrek_create_plan(static_cast<int>(n), dir, VREK_ESTIMATE);
    EXPECT_NE(p, nullptr) << "n = " << n;
    if (!p) return 1;
    std::vector<vrek_complex> x = ref::random_input(n, static_cast<unsigned>(n)), y(n);
    vrek_one(p, x.data(), y.data());
    vrek_destroy_plan(p);
    return ref::relative_error(y.data(), 1, ref::transform(ref::widen(x.data(), n), dir));
}

void check_length(long long n) {
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        const double e = measured_error(n, dir);
        samples.push_back({n, dir, e});
        EXPECT_LT(e, kTolerance) << "n = " << n << " dir = " << dir;
    }
}

TEST(Accuracy, EveryLengthUpTo64) {
    for (long long n = 1; n <= 64; ++n) check_length(n);
}

TEST(Accuracy, PowersOfTwo) {
    for (long long n = 128; n <= (1 << 20); n *= 2) check_length(n);
}

TEST(Accuracy, SmoothComposites) {
    for (long long n : {100LL, 1000LL, 961LL, 6561LL, 12288LL, 15625LL, 16807LL, 30030LL}) check_length(n);
}

// Large prime factors: Rader, Bluestein, and Rader whose inner length
// itself needs Bluestein (2039 - 1 = 2 * 1019).
TEST(Accuracy, LargePrimeFactors) {
    for (long long n : {67LL, 1009LL, 1517LL, 2039LL, 20014LL, 65537LL}) check_length(n);
}

// A convolution runs two transforms of its length, one after the other, and
// products with its kernel's spectrum: about sqrt(2) times the error of one
// transform.  A kernel spectrum that carried rounding errors of its own
// (computed in double by the same transform) lost nearly twice as much.
TEST(Accuracy, RaderLosesLittleMoreThanItsTwoTransforms) {
    for (long long p : {1009LL, 8191LL})
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const double conv = measured_error(p, dir), inner = measured_error(p - 1, dir);
            EXPECT_LT(conv, 1.8 * inner) << "p = " << p << ", dir " << dir << ": " << conv << " against " << inner;
        }
}

}  // namespace
