/* A C program using the installed library: a complex transform of an
 * impulse at 1 (every output is exp(-2 pi i k / n)) and a real transform of
 * a cosine, checked against their exact values. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#define N 16

static int complex_impulse_ok(void)
{
    vrek_complex *x = vrek_malloc(N * sizeof *x);
    vrek_complex *y = vrek_malloc(N * sizeof *y);
    vrek_plan plan = vrek_create_plan(N, VREK_FORWARD, VREK_ESTIMATE);
    double err = 0.0;
    int k;
    memset(x, 0, N * sizeof *x);
    x[1].re = 1.0;
    vrek_one(plan, x, y);
    for (k = 0; k < N; ++k) {
        double a = -6.283185307179586 * k / N;
        err = fmax(err, fabs(y[k].re - cos(a)) + fabs(y[k].im - sin(a)));
    }
    vrek_destroy_plan(plan);
    vrek_free(y);
    vrek_free(x);
    return err < 1e-12;
}

static int real_cosine_ok(void)
{
    double *x = vrek_malloc(N * sizeof *x);
    double *y = vrek_malloc(N * sizeof *y);
    rvrek_plan plan = rvrek_create_plan(N, VREK_FORWARD, VREK_ESTIMATE);
    double err = 0.0;
    int k;
    for (k = 0; k < N; ++k) x[k] = cos(6.283185307179586 * 3 * k / N);
    rvrek_one(plan, x, y);
    /* Half-complex: only the real part of frequency 3 is non-zero, n/2. */
    for (k = 0; k < N; ++k) err = fmax(err, fabs(y[k] - (k == 3 ? N / 2.0 : 0.0)));
    rvrek_destroy_plan(plan);
    vrek_free(y);
    vrek_free(x);
    return err < 1e-12;
}

int main(void)
{
    char expected[64];
    snprintf(expected, sizeof expected, "vrek %d.%d.%d", VREK_VERSION_MAJOR, VREK_VERSION_MINOR,
             VREK_VERSION_PATCH);
    if (strcmp(expected, vrek_version) != 0) {
        fprintf(stderr, "header says %s, library says %s\n", expected, vrek_version);
        return 1;
    }
    if (!complex_impulse_ok() || !real_cosine_ok()) {
        fprintf(stderr, "wrong transform\n");
        return 1;
    }
    vrek_check_memory_leaks();
    printf("C consumer: %s ok\n", vrek_version);
    return 0;
}
