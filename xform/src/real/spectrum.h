// Where the engine writes and reads the spectrum of a real line: either the
// half-complex layout of n doubles or n/2 + 1 complex values.  Frequency k
// of line t is k = 0 .. n/2; the imaginary parts of frequency 0 and (even n)
// n/2 are zero on output and ignored on input.
#pragma once

#include <cstdint>

#include "vrek.h"

namespace vrk::real {

using i64 = std::int64_t;

struct HalfComplexSink {
    double* p;
    i64 stride, dist, n;
    // 0 < k < n - k
    void put(i64 t, i64 k, double re, double im) const {
        double* q = p + t * dist;
        q[k * stride] = re;
        q[(n - k) * stride] = im;
    }
    // k == 0 or 2k == n
    void put_real(i64 t, i64 k, double re) const { p[t * dist + k * stride] = re; }
};

struct ComplexSink {
    vrek_complex* p;
    i64 stride, dist;
    void put(i64 t, i64 k, double re, double im) const {
        vrek_complex& c = p[t * dist + k * stride];
        c.re = re;
        c.im = im;
    }
    void put_real(i64 t, i64 k, double re) const { put(t, k, re, 0.0); }
};

struct HalfComplexSource {
    const double* p;
    i64 stride, dist, n;
    void get(i64 t, i64 k, double& re, double& im) const {
        const double* q = p + t * dist;
        re = q[k * stride];
        im = q[(n - k) * stride];
    }
    double get_real(i64 t, i64 k) const { return p[t * dist + k * stride]; }
};

struct ComplexSource {
    const vrek_complex* p;
    i64 stride, dist;
    void get(i64 t, i64 k, double& re, double& im) const {
        const vrek_complex& c = p[t * dist + k * stride];
        re = c.re;
        im = c.im;
    }
    double get_real(i64 t, i64 k) const { return p[t * dist + k * stride].re; }
};

}  // namespace vrk::real
