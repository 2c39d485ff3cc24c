/* Randomized verification of a one-dimensional real plan: linearity, the
 * impulse response and the time-shift property, 20 trials each, so that a
 * plan can be trusted without a second implementation to compare with. */
#include <stdio.h>

#include "driver.h"
#include "real_module.h"

static const int TRIALS = 20;

void apply_real_plan(rvrek_plan plan, int n, const double *in, double *out)
{
    if (plan->flags & VREK_IN_PLACE) {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        rvrek(plan, 1, out, 1, n, NULL, 1, n);
    } else {
        /* An out-of-place transform leaves its input alone. */
        rvrek(plan, 1, const_cast<double *>(in), 1, n, out, 1, n);
    }
}

void test_ergun(int n, int dir, rvrek_plan plan)
{
    if (n < 1)
        fatal("cannot validate a plan of length below 1");

    const double w = 6.283185307179586 / n;
    const size_t bytes = (size_t)n * sizeof(double);
    double *x = (double *)vrek_malloc(bytes);
    double *y = (double *)vrek_malloc(bytes);
    double *s = (double *)vrek_malloc(bytes);
    double *X = (double *)vrek_malloc(bytes);
    double *Y = (double *)vrek_malloc(bytes);
    double *Z = (double *)vrek_malloc(bytes);
    double *S = (double *)vrek_malloc(bytes);
    double *d = (double *)vrek_malloc(bytes);
    double *D = (double *)vrek_malloc(bytes);
    const int forward = dir == VREK_FORWARD;

    if (verbose > 1)
        printf("Validating plan, n = %d, dir = %s\n", n, forward ? "REAL_TO_COMPLEX" : "COMPLEX_TO_REAL");

    /* Linearity: T(a x + b y) = a T(x) + b T(y). */
    for (int trial = 0; trial < TRIALS; ++trial) {
        double a = random_real();
        double b = random_real();
        fill_random(x, n, 1);
        fill_random(y, n, 1);
        scale_array(Z, x, a, n);
        scale_array(S, y, b, n);
        add_arrays(s, Z, S, n);
        apply_real_plan(plan, n, x, X);
        apply_real_plan(plan, n, y, Y);
        scale_array(X, X, a, n);
        scale_array(Y, Y, b, n);
        add_arrays(Z, X, Y, n);
        apply_real_plan(plan, n, s, S);
        ergun_check(S, Z, n);
    }

    /* Impulse: the spectrum of the unit impulse is all ones, so T(r) and
     * T(impulse - r) must add up to it (backward: to n times the impulse). */
    zero_array(n, d);
    d[0] = 1.0;
    for (int i = 0; i < n; ++i)
        D[i] = 2 * i <= n ? 1.0 : 0.0;
    for (int trial = 0; trial < TRIALS; ++trial) {
        fill_random(x, n, 1);
        subtract_arrays(y, forward ? d : D, x, n);
        apply_real_plan(plan, n, x, X);
        apply_real_plan(plan, n, y, Y);
        add_arrays(Z, X, Y, n);
        if (forward) {
            ergun_check(Z, D, n);
        } else {
            scale_array(Z, Z, 1.0 / n, n);
            ergun_check(Z, d, n);
        }
    }

    /* Shift: a cyclic shift in time is a phase factor in frequency. */
    for (int trial = 0; trial < TRIALS; ++trial) {
        fill_random(x, n, 1);
        if (forward) {
            rotate_array(y, x, n, 1, 1);
            apply_real_plan(plan, n, x, X);
            apply_real_plan(plan, n, y, Y);
            halfcomplex_phase_shift(Z, Y, n, dir, w);
            ergun_check(Z, X, n);
        } else {
            halfcomplex_phase_shift(y, x, n, dir, w);
            apply_real_plan(plan, n, x, X);
            apply_real_plan(plan, n, y, Y);
            rotate_array(Z, X, n, 1, 1);
            ergun_check(Z, Y, n);
        }
    }

    if (verbose > 1)
        printf("Validation done\n");

    vrek_free(D);
    vrek_free(d);
    vrek_free(S);
    vrek_free(Z);
    vrek_free(Y);
    vrek_free(X);
    vrek_free(s);
    vrek_free(y);
    vrek_free(x);
}
