/* Random test data and the relative-error measure. */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "driver.h"

/* The test data and the choices built on it assume a 15-bit generator. */
int random_draw(void)
{
    return rand() & 0x7fff;
}

double random_real(void)
{
    return random_draw() / 32767.0 - 0.5;
}

int coin_flip(void)
{
    return random_draw() & 8192;
}

int random_sign(void)
{
    return (random_draw() & 8192) ? -1 : 1;
}

static double modulus(double re, double im)
{
    return sqrt(re * re + im * im);
}

double compute_error(const vrek_complex *a, int astride, const vrek_complex *b, int bstride, int n)
{
    double max = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const vrek_complex x = a[i * astride];
        const vrek_complex y = b[i * bstride];
        /* 1e-6 keeps the measure finite at zero and damps it for tiny values. */
        const double e = modulus(x.re - y.re, x.im - y.im) /
                         ((modulus(x.re, x.im) + modulus(y.re, y.im)) * 0.5 + 1e-6);
        if (e > max)
            max = e;
        if (isnan(e))
            fatal("NaN in answer");
    }
    return max;
}
