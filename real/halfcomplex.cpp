/* Conversions and phase factors for the half-complex layout: element 0 is
 * frequency 0, element k and n-k the real and imaginary part of frequency k,
 * and for even n element n/2 the real frequency n/2. */
#include <math.h>

#include "real_module.h"

void halfcomplex_phase_shift(double *dst, const double *src, int n, int dir, double w)
{
    if (n < 1)
        return;
    dst[0] = src[0];
    int k = 1;
    for (; 2 * k < n; ++k) {
        double theta = w * k;
        double c = cos(theta), s = sin(theta);
        dst[k] = c * src[k] - dir * s * src[n - k];
        dst[n - k] = dir * s * src[k] + c * src[n - k];
    }
    if (2 * k == n)
        dst[k] = -src[k];
}

void unpack_halfcomplex(int n, const double *r, int s, vrek_complex *c)
{
    if (n < 1)
        return;
    int h = (n + 1) / 2;
    c[0].re = r[0];
    c[0].im = 0.0;
    for (int k = 1; k < h; ++k) {
        c[k].re = r[(int64_t)k * s];
        c[k].im = r[(int64_t)(n - k) * s];
    }
    int k = h;
    if (2 * h == n) {
        c[h].re = r[(int64_t)h * s];
        c[h].im = 0.0;
        k = h + 1;
    }
    for (; k < n; ++k) {
        c[k].re = c[n - k].re;
        c[k].im = -c[n - k].im;
    }
}

void pack_halfcomplex(int n, const vrek_complex *c, double *r)
{
    if (n < 1)
        return;
    int h = (n + 1) / 2;
    r[0] = c[0].re;
    for (int k = 1; k < h; ++k) {
        r[k] = c[k].re;
        r[n - k] = c[k].im;
    }
    if (2 * h == n)
        r[h] = c[h].re;
}
