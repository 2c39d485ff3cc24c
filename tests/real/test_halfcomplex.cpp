// The half-complex conversions and the phase shift, checked against a plain
// discrete Fourier transform of real data.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "real_module.h"

namespace {

const int LENGTHS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16};

std::vector<vrek_complex> naive_dft(const std::vector<double> &x, int dir)
{
    int n = (int)x.size();
    std::vector<vrek_complex> X(n);
    for (int k = 0; k < n; ++k) {
        double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            double a = dir * 2 * M_PI * (double)((long)t * k % n) / n;
            re += x[t] * cos(a);
            im += x[t] * sin(a);
        }
        X[k] = {re, im};
    }
    return X;
}

std::vector<double> random_reals(int n)
{
    std::vector<double> x(n);
    for (double &v : x)
        v = rand() / (double)RAND_MAX - 0.5;
    return x;
}

// The packed form of a real signal's spectrum.
std::vector<double> packed_spectrum(const std::vector<double> &x)
{
    int n = (int)x.size();
    std::vector<vrek_complex> X = naive_dft(x, VREK_FORWARD);
    std::vector<double> r(n);
    pack_halfcomplex(n, X.data(), r.data());
    return r;
}

TEST(HalfComplex, UnpackRestoresTheFullSpectrumOfARealSignal)
{
    for (int n : LENGTHS) {
        SCOPED_TRACE(n);
        std::vector<double> x = random_reals(n);
        std::vector<vrek_complex> X = naive_dft(x, VREK_FORWARD);
        std::vector<double> r(n);
        pack_halfcomplex(n, X.data(), r.data());

        // Strided source: the odd slots are poison that unpacking must skip.
        std::vector<double> strided(2 * n, NAN);
        for (int i = 0; i < n; ++i)
            strided[2 * i] = r[i];
        std::vector<vrek_complex> c(n);
        unpack_halfcomplex(n, strided.data(), 2, c.data());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(c[k].re, X[k].re, 1e-12) << "k = " << k;
            EXPECT_NEAR(c[k].im, X[k].im, 1e-12) << "k = " << k;
        }
    }
}

TEST(HalfComplex, LayoutOfOddAndEvenLengths)
{
    // n = 5: elements 1, 2 are real parts, 4, 3 the imaginary parts.
    const double r5[] = {10, 11, 12, 13, 14};
    vrek_complex c[6];
    unpack_halfcomplex(5, r5, 1, c);
    const vrek_complex want5[] = {{10, 0}, {11, 14}, {12, 13}, {12, -13}, {11, -14}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(c[k].re, want5[k].re) << k;
        EXPECT_EQ(c[k].im, want5[k].im) << k;
    }

    // n = 4: element 2 is the real Nyquist value.
    const double r4[] = {1, 2, 3, 4};
    unpack_halfcomplex(4, r4, 1, c);
    const vrek_complex want4[] = {{1, 0}, {2, 4}, {3, 0}, {2, -4}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[k].re, want4[k].re) << k;
        EXPECT_EQ(c[k].im, want4[k].im) << k;
    }

    // n = 2 and n = 1: purely real.
    const double r2[] = {7, -3};
    unpack_halfcomplex(2, r2, 1, c);
    EXPECT_EQ(c[0].re, 7);
    EXPECT_EQ(c[0].im, 0);
    EXPECT_EQ(c[1].re, -3);
    EXPECT_EQ(c[1].im, 0);
    const double r1[] = {5};
    c[1] = {99, 99};
    unpack_halfcomplex(1, r1, 1, c);
    EXPECT_EQ(c[0].re, 5);
    EXPECT_EQ(c[0].im, 0);
    EXPECT_EQ(c[1].re, 99); // nothing past n is written
}

TEST(HalfComplex, PackReadsOnlyTheFirstHalfAndWritesExactlyNValues)
{
    for (int n : LENGTHS) {
        SCOPED_TRACE(n);
        std::vector<vrek_complex> c(n);
        for (int k = 0; k < n; ++k)
            c[k] = {(double)k + 1, -(double)k - 100};
        // The upper half is never read: poison it.
        for (int k = n / 2 + 1; k < n; ++k)
            c[k] = {NAN, NAN};
        std::vector<double> r(n + 1, 12345.0);
        pack_halfcomplex(n, c.data(), r.data());
        EXPECT_EQ(r[n], 12345.0);
        EXPECT_EQ(r[0], 1.0);
        for (int k = 1; 2 * k < n; ++k) {
            EXPECT_EQ(r[k], c[k].re);
            EXPECT_EQ(r[n - k], c[k].im);
        }
        if (n % 2 == 0) {
            EXPECT_EQ(r[n / 2], c[n / 2].re);
        }
    }
}

// Forward: the spectrum of x shifted left by one, multiplied by the phase
// factor, is the spectrum of x.  Backward: the phase factor on a spectrum
// shifts its backward transform left by one.
TEST(HalfComplex, PhaseShiftIsTheTimeShiftOfTheSpectrum)
{
    for (int n : LENGTHS) {
        SCOPED_TRACE(n);
        const double w = 6.283185307179586 / n;
        std::vector<double> x = random_reals(n), y(n);
        for (int t = 0; t < n; ++t)
            y[t] = x[(t + 1) % n];

        std::vector<double> X = packed_spectrum(x), Y = packed_spectrum(y), Z(n);
        halfcomplex_phase_shift(Z.data(), Y.data(), n, VREK_FORWARD, w);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(Z[i], X[i], 1e-12) << "forward, i = " << i;

        // Backward: compare the complex-to-real transforms directly.
        std::vector<double> spectrum = random_reals(n), shifted(n);
        halfcomplex_phase_shift(shifted.data(), spectrum.data(), n, VREK_BACKWARD, w);
        std::vector<vrek_complex> cs(n), cp(n);
        unpack_halfcomplex(n, spectrum.data(), 1, cs.data());
        unpack_halfcomplex(n, shifted.data(), 1, cp.data());
        for (int t = 0; t < n; ++t) {
            double a = 0, b = 0;
            for (int k = 0; k < n; ++k) {
                double p = 2 * M_PI * (double)((long)k * ((t + 1) % n) % n) / n;
                double q = 2 * M_PI * (double)((long)k * t % n) / n;
                a += cs[k].re * cos(p) - cs[k].im * sin(p);
                b += cp[k].re * cos(q) - cp[k].im * sin(q);
            }
            EXPECT_NEAR(b, a, 1e-12) << "backward, t = " << t;
        }
    }
}

TEST(HalfComplex, PhaseShiftOfTheShortestLengths)
{
    const double src1[] = {3.5};
    double dst[2] = {0, 0};
    halfcomplex_phase_shift(dst, src1, 1, VREK_FORWARD, 6.283185307179586);
    EXPECT_EQ(dst[0], 3.5);

    const double src2[] = {3.5, 1.25};
    for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
        halfcomplex_phase_shift(dst, src2, 2, dir, 6.283185307179586 / 2);
        EXPECT_EQ(dst[0], 3.5);
        EXPECT_EQ(dst[1], -1.25);
    }
}

} // namespace
