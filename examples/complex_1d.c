/* One-dimensional complex transform: a tone at frequency 17 of a length
 * that is not a power of two, forward to its spectrum and back.
 *
 * Forward is X[j] = sum_k x[k] exp(-2 pi i jk/n), unnormalised: the tone's
 * bin holds n, and forward then backward gives n times the input. */
#include <math.h>
#include <stdio.h>

#include <vrek/vrek.h>

int main(void)
{
    const int n = 1000, tone = 17;
    const double two_pi = 6.283185307179586;
    vrek_complex *x = vrek_malloc(n * sizeof *x);
    vrek_complex *spectrum = vrek_malloc(n * sizeof *spectrum);
    vrek_complex *back = vrek_malloc(n * sizeof *back);
    vrek_plan forward = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    vrek_plan backward = vrek_create_plan(n, VREK_BACKWARD, VREK_ESTIMATE);
    int k, peak = 0;
    double error = 0.0, leak = 0.0;

    if (!forward || !backward) {
        fprintf(stderr, "cannot create the plans\n");
        return 1;
    }
    for (k = 0; k < n; ++k) { /* exp(+2 pi i tone k / n) */
        x[k].re = cos(two_pi * tone * k / n);
        x[k].im = sin(two_pi * tone * k / n);
    }

    vrek_one(forward, x, spectrum);
    for (k = 0; k < n; ++k) {
        if (hypot(spectrum[k].re, spectrum[k].im) > hypot(spectrum[peak].re, spectrum[peak].im)) peak = k;
        if (k != tone) leak = fmax(leak, hypot(spectrum[k].re, spectrum[k].im));
    }
    printf("peak at bin %d, magnitude %.6f (n = %d)\n", peak, hypot(spectrum[peak].re, spectrum[peak].im), n);

    vrek_one(backward, spectrum, back);
    for (k = 0; k < n; ++k) error = fmax(error, hypot(back[k].re / n - x[k].re, back[k].im / n - x[k].im));

    vrek_destroy_plan(forward);
    vrek_destroy_plan(backward);
    vrek_free(back);
    vrek_free(spectrum);
    vrek_free(x);
    vrek_check_memory_leaks();

    if (peak != tone || leak > 1e-9 || error > 1e-12) {
        fprintf(stderr, "unexpected result: peak %d, leakage %g, round-trip error %g\n", peak, leak, error);
        return 1;
    }
    printf("other bins below 1e-9; round trip (divided by n) within 1e-12\n");
    return 0;
}
