/* Transforms a two-tone signal with vrek from plain C and prints the
 * strongest part of its spectrum. */
#include <math.h>
#include <stdio.h>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

/* Fills N complex samples with a purely real signal, transforms them out of place and prints the
   bins whose scaled magnitude stands above rounding noise. */
#define N 64

int main(void)
{
    const double two_pi = 6.283185307179586;
    vrek_complex *signal = vrek_malloc(N * sizeof *signal);
    vrek_complex *spectrum = vrek_malloc(N * sizeof *spectrum);
    vrek_plan plan;
    int k;

    for (k = 0; k < N; ++k) {
        signal[k].re = cos(two_pi * 5 * k / N) + 0.5 * sin(two_pi * 12 * k / N);
        signal[k].im = 0.0;
    }

    plan = vrek_create_plan(N, VREK_FORWARD, VREK_ESTIMATE);
    if (!plan) vrek_die("example: cannot create a plan\n");
    vrek_one(plan, signal, spectrum);

    printf("%s: forward transform of n = %d\n", vrek_version, N);
    printf(" bin   magnitude/n\n");
    /* For real input bin N - k mirrors bin k, so the upper half adds nothing. Each tone splits
       evenly between the two: amplitude 1 shows as 0.5 at bin 5, amplitude 0.5 as 0.25 at bin 12. */
    for (k = 0; k <= N / 2; ++k) {
        double m = sqrt(spectrum[k].re * spectrum[k].re + spectrum[k].im * spectrum[k].im) / N;
        if (m > 1e-9) printf("%4d   %.6f\n", k, m);
    }

    vrek_destroy_plan(plan);
    vrek_free(spectrum);
    vrek_free(signal);
    vrek_check_memory_leaks();
    return 0;
}
