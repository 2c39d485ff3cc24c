// Where the engine writes and reads the spectrum of a real line: either the
// half-complex layout of n doubles or n/2 + 1 complex values.  line(t) is
// the view of line t of a batch; frequency k runs over 0 .. n/2.  The
// imaginary parts of frequency 0 and (even n) n/2 are zero on output and
// ignored on input.
#pragma once

#include <cstdint>

#include <vrek/vrek.h>

namespace vrk::real {

using i64 = std::int64_t;

struct HalfComplexSink {
    double* p;
    i64 stride, dist, n;
    HalfComplexSink line(i64 t) const { return {p + t * dist, stride, dist, n}; }
    // 0 < k < n - k
    void put(i64 k, double re, double im) const {
        p[k * stride] = re;
        p[(n - k) * stride] = im;
    }
    // k == 0 or 2k == n
    void put_real(i64 k, double re) const { p[k * stride] = re; }
};

struct ComplexSink {
    vrek_complex* p;
    i64 stride, dist;
    ComplexSink line(i64 t) const { return {p + t * dist, stride, dist}; }
    void put(i64 k, double re, double im) const {
        p[k * stride].re = re;
        p[k * stride].im = im;
    }
    void put_real(i64 k, double re) const { put(k, re, 0.0); }
};

struct HalfComplexSource {
    const double* p;
    i64 stride, dist, n;
    HalfComplexSource line(i64 t) const { return {p + t * dist, stride, dist, n}; }
    void get(i64 k, double& re, double& im) const {
        re = p[k * stride];
        im = p[(n - k) * stride];
    }
    double get_real(i64 k) const { return p[k * stride]; }
};

struct ComplexSource {
    const vrek_complex* p;
    i64 stride, dist;
    ComplexSource line(i64 t) const { return {p + t * dist, stride, dist}; }
    void get(i64 k, double& re, double& im) const {
        re = p[k * stride].re;
        im = p[k * stride].im;
    }
    double get_real(i64 k) const { return p[k * stride].re; }
};

}  // namespace vrk::real
