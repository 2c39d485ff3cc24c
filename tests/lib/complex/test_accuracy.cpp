// Norm-wise accuracy against the long-double reference over a table of
// lengths, both directions.  A summary of the errors is printed at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forced_plan.h"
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

// The error of one transform by p, which it destroys.
double error_of(vrek_plan p, long long n, int dir) {
    EXPECT_NE(p, nullptr) << "n = " << n;
    if (!p) return 1;
    std::vector<vrek_complex> x = ref::random_input(n, static_cast<unsigned>(n)), y(n);
    vrek_one(p, x.data(), y.data());
    vrek_destroy_plan(p);
    return ref::relative_error(y.data(), 1, ref::transform(ref::widen(x.data(), n), dir));
}

double measured_error(long long n, int dir) {
    return error_of(vrek_create_plan(static_cast<int>(n), dir, VREK_ESTIMATE), n, dir);
}

void record(long long n, int dir, double e, const char* what) {
    samples.push_back({n, dir, e});
    EXPECT_LT(e, kTolerance) << what << " dir = " << dir;
}

void check_length(long long n) {
    const std::string what = "n = " + std::to_string(n);
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) record(n, dir, measured_error(n, dir), what.c_str());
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

// Every radix of the catalogue in Stockham passes of one transform, where
// the vector kernels put several butterflies in a register: the pass
// lengths ido and the last pass's l1 leave every remainder modulo 4, so
// that the widest loops and each narrower tail run.
TEST(Accuracy, StockhamChainsOfEveryRadix) {
    struct Chain {
        int n;
        const char* recipe;  // ido of the inner passes; l1 of the last
    };
    const Chain chains[] = {
        {105, "stockham(105,3,5,7)"},         // 35, 7; 15
        {1430, "stockham(1430,2,5,11,13)"},   // 715, 143, 13; 110
        {1536, "stockham(1536,16,8,4,3)"},    // 96, 12, 3; 512
        {384, "stockham(384,3,2,4,16)"},      // 128, 64, 16; 24
        {44, "stockham(44,11,4)"},            // 4; 11
        {1000, "stockham(1000,5,5,5,8)"},     // 200, 40, 8; 125
        {6144, "stockham(6144,32,64,3)"},     // 192, 3; 2048
        {160, "stockham(160,5,32)"},          // 32; 5
        {448, "stockham(448,7,64)"},          // 64; 7
        {646, "stockham(646,17,2,19)"},       // 38, 19; 34
        {279, "stockham(279,31,3,3)"},        // 9, 3; 93
    };
    for (const Chain& c : chains)
        for (int dir : {VREK_FORWARD, VREK_BACKWARD})
            record(c.n, dir, error_of(test_plans::forced_plan(c.n, dir, 0, c.recipe), c.n, dir), c.recipe);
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
