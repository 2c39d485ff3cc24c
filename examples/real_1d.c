/* One-dimensional real transform: one second of a 48 kHz signal, a 1000 Hz
 * tone under a weaker 5000 Hz one, to its spectrum and back.
 *
 * The forward result is in the half-complex layout: h[0] is the real part of
 * frequency 0; for 0 < k < n/2, h[k] and h[n-k] are the real and imaginary
 * parts of frequency k; h[n/2] (n even) the real part of frequency n/2. */
#include <math.h>
#include <stdio.h>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#define RATE 48000 /* samples per second; n = RATE gives bins of 1 Hz */

static double power(const double *h, int n, int k)
{
    double re = h[k], im = (k == 0 || 2 * k == n) ? 0.0 : h[n - k];
    return re * re + im * im;
}

int main(void)
{
    const int n = RATE;
    const double two_pi = 6.283185307179586;
    double *signal = vrek_malloc(n * sizeof *signal);
    double *h = vrek_malloc(n * sizeof *h);
    double *back = vrek_malloc(n * sizeof *back);
    rvrek_plan forward = rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    rvrek_plan backward = rvrek_create_plan(n, VREK_BACKWARD, VREK_ESTIMATE);
    int k, peak = 0;
    double error = 0.0;

    if (!forward || !backward) {
        fprintf(stderr, "cannot create the plans\n");
        return 1;
    }
    for (k = 0; k < n; ++k) {
        double t = (double)k / RATE;
        signal[k] = 0.8 * sin(two_pi * 1000.0 * t) + 0.3 * cos(two_pi * 5000.0 * t) + 0.1;
    }

    rvrek_one(forward, signal, h);
    for (k = 1; 2 * k <= n; ++k) /* skip the constant offset in bin 0 */
        if (power(h, n, k) > power(h, n, peak)) peak = k;
    printf("peak at bin %d = %.1f Hz, amplitude %.4f\n", peak, (double)peak * RATE / n,
           2.0 * sqrt(power(h, n, peak)) / n);

    rvrek_one(backward, h, back);
    for (k = 0; k < n; ++k) error = fmax(error, fabs(back[k] / n - signal[k]));

    rvrek_destroy_plan(forward);
    rvrek_destroy_plan(backward);
    vrek_free(back);
    vrek_free(h);
    vrek_free(signal);
    vrek_check_memory_leaks();

    if (peak != 1000 || error > 1e-12) {
        fprintf(stderr, "unexpected result: peak %d, round-trip error %g\n", peak, error);
        return 1;
    }
    printf("round trip (divided by n) within 1e-12\n");
    return 0;
}
