/* Small operations on unit-stride complex arrays for the randomized
 * verification. */
#include <stdio.h>

#include "complex_tests.h"
#include "driver.h"
#include "rotation.h"

// Element-by-element helpers with which the verification builds its inputs and expected results,
// ending in ergun_check, which stops the run on a mismatch. The arrays belong to the caller and
// must hold n elements; with n of 0 or less the loops do nothing.
void zero_array(int64_t n, vrek_complex *a)
{
    for (int64_t i = 0; i < n; ++i)
        a[i].re = a[i].im = 0.0;
}

void fill_random(vrek_complex *a, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        a[i].re = random_real();
        a[i].im = random_real();
    }
}

void copy_array(vrek_complex *dst, const vrek_complex *src, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

void add_arrays(vrek_complex *c, const vrek_complex *a, const vrek_complex *b, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        c[i].re = a[i].re + b[i].re;
        c[i].im = a[i].im + b[i].im;
    }
}

void subtract_arrays(vrek_complex *c, const vrek_complex *a, const vrek_complex *b, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        c[i].re = a[i].re - b[i].re;
        c[i].im = a[i].im - b[i].im;
    }
}

void scale_array(vrek_complex *a, double re, double im, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        // Both old parts are saved first, since the imaginary result still needs the old real
        // part: 1+2i scaled by 3+4i gives -5+10i.
        const double x = a[i].re, y = a[i].im;
        a[i].re = x * re - y * im;
        a[i].im = x * im + y * re;
    }
}

void rotate_array(vrek_complex *dst, const vrek_complex *src, int64_t n, int64_t n_before, int64_t n_after)
{
    rotate_rows(dst, src, n, n_before, n_after);
}

void ergun_check(const vrek_complex *a, const vrek_complex *b, int n)
{
    const double e = compute_error(a, 1, b, 1, n);
    if (e > 1e-6) {
        // Pushes out buffered progress output so that it appears before the error message.
        fflush(stdout);
        fprintf(stderr, "Found relative error %e\n", e);
        vrek_die("failure in Ergun's verification procedure\n");
    }
}
