/* Small routines on plain real arrays. */
#include <math.h>
#include <stdio.h>

#include "driver.h"
#include "real_module.h"
#include "rotation.h"

// Element-wise helpers for the real tests, with the error measure that decides whether a result
// passes. ergun_check applies the 1e-6 limit to the largest error compute_real_error finds.
void zero_array(int64_t n, double *a)
{
    for (int64_t i = 0; i < n; ++i)
        a[i] = 0.0;
}

void fill_random(double *a, int64_t n, int stride)
{
    for (int64_t i = 0; i < n; ++i)
        a[i * stride] = random_real();
}

void add_arrays(double *dst, const double *a, const double *b, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

void subtract_arrays(double *dst, const double *a, const double *b, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
}

void scale_array(double *dst, const double *src, double x, int64_t n)
{
    // dst may be src, as callers that normalize in place rely on.
    for (int64_t i = 0; i < n; ++i)
        dst[i] = x * src[i];
}

void rotate_array(double *dst, const double *src, int64_t n, int64_t n_before, int64_t n_after)
{
    rotate_rows(dst, src, n, n_before, n_after);
}

double compute_real_error(const double *a, int astride, const double *b, int bstride, int64_t n)
{
    double max = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        double x = a[i * astride];
        double y = b[i * bstride];
        // The 1e-6 term avoids 0/0 and forgives noise around zero: 0 against 1e-13 gives about
        // 1e-7.
        double e = fabs(x - y) / ((fabs(x) + fabs(y)) * 0.5 + 1e-6);
        // A NaN would fail the comparison below and go unnoticed.
        if (isnan(e))
            fatal("NaN in answer");
        if (e > max)
            max = e;
    }
    return max;
}

void ergun_check(const double *a, const double *b, int64_t n)
{
    double e = compute_real_error(a, 1, b, 1, n);
    if (e > 1e-6) {
        // Flushed first so that earlier progress output precedes the error message.
        fflush(stdout);
        fprintf(stderr, "Found relative error %e\n", e);
        vrek_die("failure in Ergun's verification procedure\n");
    }
}
