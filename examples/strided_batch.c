/* A batch with strides: eight channels of 256 samples stored interleaved
 * (sample j of channel c at c + 8*j), transformed by one call into spectra
 * stored one after another (bin q of channel c at 256*c + q).
 *
 * Element j of transform t lies at t*dist + j*stride, counted in elements:
 *
 *   input,  stride 8, dist 1:    c0 c1 c2 ... c7 | c0 c1 ... c7 | ...
 *                                 sample 0         sample 1
 *   output, stride 1, dist 256:  c0: bins 0..255 | c1: bins 0..255 | ...  */
#include <math.h>
#include <stdio.h>

#include <vrek/vrek.h>

#define N 256
#define CHANNELS 8

int main(void)
{
    const double two_pi = 6.283185307179586;
    vrek_complex *in = vrek_malloc(N * CHANNELS * sizeof *in);
    vrek_complex *out = vrek_malloc(N * CHANNELS * sizeof *out);
    vrek_plan plan = vrek_create_plan(N, VREK_FORWARD, VREK_ESTIMATE);
    int c, j, wrong = 0;

    if (!plan) {
        fprintf(stderr, "cannot create the plan\n");
        return 1;
    }
    for (c = 0; c < CHANNELS; ++c) /* channel c: a tone at bin 10*c + 3 */
        for (j = 0; j < N; ++j) {
            in[c + CHANNELS * j].re = cos(two_pi * (10 * c + 3) * j / N);
            in[c + CHANNELS * j].im = sin(two_pi * (10 * c + 3) * j / N);
        }

    /* howmany = 8; input stride 8, distance 1; output stride 1, distance N */
    vrek(plan, CHANNELS, in, CHANNELS, 1, out, 1, N);

    for (c = 0; c < CHANNELS; ++c) {
        const vrek_complex *spectrum = out + c * N;
        int q, peak = 0;
        for (q = 1; q < N; ++q)
            if (hypot(spectrum[q].re, spectrum[q].im) > hypot(spectrum[peak].re, spectrum[peak].im)) peak = q;
        printf("channel %d: peak at bin %d\n", c, peak);
        if (peak != 10 * c + 3 || fabs(spectrum[peak].re - N) > 1e-9) wrong = 1;
    }

    vrek_destroy_plan(plan);
    vrek_free(out);
    vrek_free(in);
    vrek_check_memory_leaks();
    if (wrong) {
        fprintf(stderr, "a channel's spectrum is wrong\n");
        return 1;
    }
    printf("every channel's tone found in its own spectrum\n");
    return 0;
}
