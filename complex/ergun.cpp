/* Randomized verification of complex plans (Ergun's procedure): linearity,
 * the impulse response and the cyclic shift, 20 trials each, so that a plan
 * can serve as reference without a second implementation to compare with. */
#include <math.h>
#include <stdio.h>

#include "complex_tests.h"
#include "driver.h"

static const int TRIALS = 20;
static const double TWO_PI = 6.283185307179586;

/* One transform in -> out; in keeps its values. */
typedef void (*transform_fn)(void *plan, vrek_complex *in, vrek_complex *out, int n);

struct ergun_arrays {
    vrek_complex *x, *y, *z, *X, *Y, *Z, *E;
};

static void transform_1d(void *p, vrek_complex *in, vrek_complex *out, int n)
{
    vrek_plan plan = (vrek_plan)p;
    if (plan->flags & VREK_IN_PLACE) {
        copy_array(out, in, n);
        vrek(plan, 1, out, 1, n, NULL, 1, n);
    } else {
        vrek(plan, 1, in, 1, n, out, 1, n);
    }
}

static void transform_nd(void *p, vrek_complex *in, vrek_complex *out, int n)
{
    vreknd((vreknd_plan)p, 1, in, 1, n, out, 1, n);
}

static struct ergun_arrays alloc_arrays(int n)
{
    struct ergun_arrays a;
    a.x = alloc_complex(n);
    a.y = alloc_complex(n);
    a.z = alloc_complex(n);
    a.X = alloc_complex(n);
    a.Y = alloc_complex(n);
    a.Z = alloc_complex(n);
    a.E = alloc_complex(n);
    return a;
}

static void free_arrays(struct ergun_arrays *a)
{
    vrek_free(a->E);
    vrek_free(a->Z);
    vrek_free(a->Y);
    vrek_free(a->X);
    vrek_free(a->z);
    vrek_free(a->y);
    vrek_free(a->x);
}

static const char *dir_name(int dir)
{
    return dir == -1 ? "FORWARD" : "BACKWARD";
}

/* T(a x + b y) = a T(x) + b T(y). */
static void check_linearity(transform_fn T, void *plan, int n, struct ergun_arrays *w)
{
    for (int trial = 0; trial < TRIALS; ++trial) {
        const double a_re = random_real();
        const double a_im = random_real();
        const double b_re = random_real();
        const double b_im = random_real();
        fill_random(w->x, n);
        fill_random(w->y, n);
        T(plan, w->x, w->X, n);
        T(plan, w->y, w->Y, n);
        scale_array(w->X, a_re, a_im, n);
        scale_array(w->Y, b_re, b_im, n);
        add_arrays(w->E, w->X, w->Y, n);
        scale_array(w->x, a_re, a_im, n);
        scale_array(w->y, b_re, b_im, n);
        add_arrays(w->z, w->x, w->y, n);
        T(plan, w->z, w->Z, n);
        ergun_check(w->Z, w->E, n);
    }
}

/* T(y) + T(v delta - y) = v everywhere: the transform of an impulse of
 * value v is the constant v.  X serves as the sum. */
static void check_impulse(transform_fn T, void *plan, int n, vrek_complex v, struct ergun_arrays *w)
{
    zero_array(n, w->x);
    w->x[0] = v;
    for (int i = 0; i < n; ++i)
        w->E[i] = v;
    for (int trial = 0; trial < TRIALS; ++trial) {
        fill_random(w->y, n);
        subtract_arrays(w->z, w->x, w->y, n);
        T(plan, w->y, w->Y, n);
        T(plan, w->z, w->Z, n);
        add_arrays(w->X, w->Y, w->Z, n);
        ergun_check(w->X, w->E, n);
    }
}

/* Shifting the input by one along a dimension of length nj multiplies the
 * transform by exp(dir 2 pi i m / nj), m the index along that dimension.
 * E serves as the phase-shifted transform; Z, idle in this phase, holds the
 * factors, which depend on m alone and so are computed once for all trials. */
static void check_shift(transform_fn T, void *plan, int n, int dir, int64_t nj, int64_t n_before,
                        int64_t n_after, struct ergun_arrays *w)
{
    const double step = TWO_PI / nj;
    vrek_complex *phase = w->Z;
    for (int64_t m = 0; m < nj; ++m) {
        const double theta = step * (double)m;
        phase[m].re = cos(theta);
        phase[m].im = sin(theta) * dir;
    }
    for (int trial = 0; trial < TRIALS; ++trial) {
        fill_random(w->x, n);
        rotate_array(w->y, w->x, nj, n_before, n_after);
        T(plan, w->x, w->X, n);
        T(plan, w->y, w->Y, n);
        for (int64_t b = 0; b < n_before; ++b)
            for (int64_t m = 0; m < nj; ++m) {
                const double c = phase[m].re;
                const double s = phase[m].im;
                for (int64_t k = 0; k < n_after; ++k) {
                    const int64_t p = (b * nj + m) * n_after + k;
                    const vrek_complex Yp = w->Y[p];
                    w->E[p].re = c * Yp.re - s * Yp.im;
                    w->E[p].im = s * Yp.re + c * Yp.im;
                }
            }
        ergun_check(w->E, w->X, n);
    }
}

void test_ergun(int n, int dir, vrek_plan plan)
{
    if (!plan)
        fatal("can't create plan");
    if (n < 1)
        fatal("cannot validate a plan of length below 1");

    struct ergun_arrays w = alloc_arrays(n);
    if (verbose > 1)
        printf("Validating plan, n = %d, dir = %s\n", n, dir_name(dir));

    check_linearity(transform_1d, plan, n, &w);
    check_impulse(transform_1d, plan, n, vrek_complex{1.0, 0.0}, &w);
    check_shift(transform_1d, plan, n, dir, n, 1, 1, &w);

    if (verbose > 1)
        printf("Validation done\n");
    free_arrays(&w);
}

void testnd_ergun(int rank, const int *dims, int dir, vreknd_plan plan)
{
    if (!plan)
        fatal("can't create plan");
    const int64_t total = nd_points(rank, dims);
    if (total < 1)
        fatal("cannot validate a plan of an empty size");
    if (total > INT32_MAX)
        fatal("size too large");
    const int N = (int)total;

    struct ergun_arrays w = alloc_arrays(N);
    if (verbose > 1)
        printf("Validating plan, N = %d, dir = %s\n", N, dir_name(dir));

    check_linearity(transform_nd, plan, N, &w);
    check_impulse(transform_nd, plan, N, vrek_complex{1.0, 0.0}, &w);
    check_impulse(transform_nd, plan, N, vrek_complex{0.0, 1.0}, &w);

    int64_t n_before = 1;
    int64_t n_after = N;
    for (int j = 0; j < rank; ++j) {
        n_after /= dims[j];
        check_shift(transform_nd, plan, N, dir, dims[j], n_before, n_after, &w);
        n_before *= dims[j];
    }

    if (verbose > 1)
        printf("Validation done\n");
    free_arrays(&w);
}
