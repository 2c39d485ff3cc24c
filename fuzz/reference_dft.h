// Long-double reference transforms for the fuzz targets, and the check that
// a result matches one.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzref {

struct LComplex {
    long double re = 0, im = 0;
};

// X[j] = sum_k x[k] exp(dir 2 pi i j k / n) along one axis of a row-major
// array: `count` lines of length n, `step` elements apart, lines starting
// at every base that line_start() gives.
inline void dft_axis(std::vector<LComplex>& a, long long n, long long step, int dir) {
    const long double tau = 6.283185307179586476925286766559L;
    std::vector<LComplex> root(n), line(n), out(n);
    for (long long k = 0; k < n; ++k) {
        const long double ang = dir * tau * static_cast<long double>(k) / n;
        root[k] = {std::cos(ang), std::sin(ang)};
    }
    const long long total = static_cast<long long>(a.size());
    for (long long base = 0; base < total; ++base) {
        if ((base / step) % n != 0) continue;  // not the first element of a line
        for (long long k = 0; k < n; ++k) line[k] = a[base + k * step];
        for (long long j = 0; j < n; ++j) {
            LComplex s;
            for (long long k = 0, jk = 0; k < n; ++k, jk = (jk + j) % n) {
                s.re += line[k].re * root[jk].re - line[k].im * root[jk].im;
                s.im += line[k].re * root[jk].im + line[k].im * root[jk].re;
            }
            out[j] = s;
        }
        for (long long j = 0; j < n; ++j) a[base + j * step] = out[j];
    }
}

// The unnormalised DFT of a row-major array of the given dimensions.
inline void dft_nd(std::vector<LComplex>& a, const std::vector<int>& dims, int dir) {
    long long step = 1;
    for (int d = static_cast<int>(dims.size()) - 1; d >= 0; --d) {
        dft_axis(a, dims[d], step, dir);
        step *= dims[d];
    }
}

// Collects |got - want| over a result and fails when the largest exceeds
// a tolerance relative to the largest expected magnitude.
class ErrorCheck {
public:
    void add(double got, long double want) {
        if (std::isnan(got)) nan_ = true;
        const long double d = std::fabs(static_cast<long double>(got) - want);
        if (d > diff_) diff_ = d;
        if (std::fabs(want) > scale_) scale_ = std::fabs(want);
    }
    void expect_close(const char* what) const {
        const long double bound = 1e-11L * (scale_ > 1 ? scale_ : 1);
        if (nan_ || diff_ > bound) {
            std::fprintf(stderr, "%s: wrong result, error %Lg against scale %Lg\n", what, diff_, scale_);
            std::abort();
        }
    }

private:
    long double diff_ = 0, scale_ = 0;
    bool nan_ = false;
};

}  // namespace fuzzref
