// Test helpers: shapes, random data and a naive long-double DFT of a
// row-major multi-dimensional array, straight from the definition.
#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <vrek/vrek.h>

namespace ndtest {

using Shape = std::vector<int>;

inline std::int64_t points(const Shape& s) {
    std::int64_t n = 1;
    for (int d : s) n *= d;
    return n;
}

inline std::string name_of(const Shape& s) {
    std::string r;
    for (size_t k = 0; k < s.size(); ++k) {
        if (k) r += 'x';
        r += std::to_string(s[k]);
    }
    return r;
}

struct LComplex {
    long double re, im;
};

inline std::vector<vrek_complex> random_vector(std::int64_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<vrek_complex> v(static_cast<size_t>(n));
    for (auto& c : v) {
        c.re = u(gen);
        c.im = u(gen);
    }
    return v;
}

// X[j] = sum over k of x[k] exp(dir 2 pi i sum_a j_a k_a / n_a), the phase
// reduced exactly as a fraction of a turn before the cosine and sine.
inline std::vector<LComplex> naive_dft(const Shape& s, int dir, const std::vector<vrek_complex>& x) {
    const std::int64_t n = points(s);
    const int rank = static_cast<int>(s.size());
    std::int64_t den = 1;  // common denominator of every 1/n_a
    for (int d : s) den = std::lcm(den, static_cast<std::int64_t>(d));
    std::vector<std::int64_t> scale(rank);
    for (int a = 0; a < rank; ++a) scale[a] = den / s[a];

    // exp(dir 2 pi i t / den) for every t, each computed directly.
    const long double two_pi = 6.283185307179586476925286766559L;
    std::vector<LComplex> root(static_cast<size_t>(den));
    for (std::int64_t t = 0; t < den; ++t) {
        const long double ang = dir * two_pi * static_cast<long double>(t) / den;
        root[t] = {std::cos(ang), std::sin(ang)};
    }
    std::vector<std::int64_t> jdx(rank), kdx(rank);
    std::vector<LComplex> out(static_cast<size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t a = rank - 1, r = j; a >= 0; --a) {
            jdx[a] = r % s[a];
            r /= s[a];
        }
        long double re = 0, im = 0;
        for (std::int64_t k = 0; k < n; ++k) {
            std::int64_t turn = 0;  // phase in units of 1/den of a turn
            for (std::int64_t a = rank - 1, r = k; a >= 0; --a) {
                kdx[a] = r % s[a];
                r /= s[a];
                turn = (turn + (jdx[a] * kdx[a] % s[a]) * scale[a]) % den;
            }
            const LComplex w = root[turn];
            re += x[k].re * w.re - x[k].im * w.im;
            im += x[k].re * w.im + x[k].im * w.re;
        }
        out[j] = {re, im};
    }
    return out;
}

// ||got - want|| / ||want|| over n elements of got at stride `stride`.
inline double relative_error(const vrek_complex* got, std::int64_t stride, const std::vector<LComplex>& want) {
    long double num = 0, den = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const vrek_complex& g = got[static_cast<std::int64_t>(k) * stride];
        const long double dr = g.re - want[k].re, di = g.im - want[k].im;
        num += dr * dr + di * di;
        den += want[k].re * want[k].re + want[k].im * want[k].im;
    }
    if (den == 0) return std::sqrt(static_cast<double>(num));
    return std::sqrt(static_cast<double>(num / den));
}

constexpr double kTolerance = 1e-12;

}  // namespace ndtest
