// Test helpers: random data, the half-complex layout, marker-filled arrays
// and reference spectra from the complex library.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace realtest {

using i64 = std::int64_t;
using CVec = std::vector<vrek_complex>;

inline std::mt19937& rng() {
    static std::mt19937 g(12345);
    return g;
}

inline double random_real() { return std::uniform_real_distribution<double>(-1.0, 1.0)(rng()); }

// A value no transform produces, distinct per position, compared bit for bit.
inline double marker(i64 i) { return 1.0e300 + static_cast<double>(i) * 1.0e285; }

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Full spectrum of a half-complex array (element k at k*stride).
inline CVec unpack_halfcomplex(i64 n, const double* r, i64 stride) {
    CVec c(n);
    c[0] = {r[0], 0.0};
    for (i64 k = 1; 2 * k < n; ++k) {
        c[k] = {r[k * stride], r[(n - k) * stride]};
        c[n - k] = {c[k].re, -c[k].im};
    }
    if (n % 2 == 0 && n > 1) c[n / 2] = {r[(n / 2) * stride], 0.0};
    return c;
}

inline std::vector<double> pack_halfcomplex(i64 n, const CVec& c) {
    std::vector<double> r(n);
    r[0] = c[0].re;
    for (i64 k = 1; 2 * k < n; ++k) {
        r[k] = c[k].re;
        r[n - k] = c[k].im;
    }
    if (n % 2 == 0 && n > 1) r[n / 2] = c[n / 2].re;
    return r;
}

// One complex transform of the whole vector through the complex library.
inline CVec complex_transform(int n, int dir, CVec x) {
    vrek_plan p = vrek_create_plan(n, dir, VREK_ESTIMATE);
    EXPECT_NE(p, nullptr);
    CVec y(n);
    vrek(p, 1, x.data(), 1, n, y.data(), 1, n);
    vrek_destroy_plan(p);
    return y;
}

inline CVec complex_transform_nd(const std::vector<int>& dims, CVec x) {
    vreknd_plan p = vreknd_create_plan(static_cast<int>(dims.size()), dims.data(), VREK_FORWARD, VREK_ESTIMATE);
    EXPECT_NE(p, nullptr);
    CVec y(x.size());
    vreknd(p, 1, x.data(), 1, 1, y.data(), 1, 1);
    vreknd_destroy_plan(p);
    return y;
}

// Largest difference, relative to the largest expected magnitude.
class ErrorMeter {
public:
    void add(double got, double want) {
        diff_ = std::fmax(diff_, std::fabs(got - want));
        if (std::isnan(got)) diff_ = INFINITY;
        scale_ = std::fmax(scale_, std::fabs(want));
    }
    double relative() const { return diff_ / (scale_ > 0 ? scale_ : 1.0); }

private:
    double diff_ = 0, scale_ = 0;
};

constexpr double kTolerance = 1e-12;

}  // namespace realtest
