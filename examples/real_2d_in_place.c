/* Two-dimensional real transform in place: a 64 x 48 plane wave in the
 * padded layout, to its spectrum and back in the same array.
 *
 * Real to complex gives ny/2 + 1 complex values per row.  In place, each
 * row of ny reals is padded to 2*(ny/2 + 1) doubles so that its complex
 * values fit where it lay:
 *
 *   row r, real view:    x0 x1 ... x47 . .     (50 doubles, 2 of padding)
 *   row r, complex view: X0  X1  ...  X24      (25 complex values)      */
#include <math.h>
#include <stdio.h>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#define NX 64
#define NY 48
#define NC (NY / 2 + 1) /* complex values per row */
#define ROW (2 * NC)    /* doubles per padded row */

int main(void)
{
    const double two_pi = 6.283185307179586;
    double *a = vrek_malloc(NX * ROW * sizeof *a);
    double *original = vrek_malloc(NX * NY * sizeof *original);
    vrek_complex *spectrum = (vrek_complex *)a; /* the complex view of the same memory */
    rvreknd_plan forward = rvrek2d_create_plan(NX, NY, VREK_FORWARD, VREK_IN_PLACE);
    rvreknd_plan backward = rvrek2d_create_plan(NX, NY, VREK_BACKWARD, VREK_IN_PLACE);
    int r, c, peak_r = 0, peak_c = 0;
    double best = 0.0, error = 0.0;

    if (!forward || !backward) {
        fprintf(stderr, "cannot create the plans\n");
        return 1;
    }
    for (r = 0; r < NX; ++r)
        for (c = 0; c < NY; ++c) {
            /* exp(2 pi i (3r/NX + 5c/NY)) appears as bin (3, 5) of the forward transform */
            original[r * NY + c] = cos(two_pi * (3.0 * r / NX + 5.0 * c / NY));
            a[r * ROW + c] = original[r * NY + c];
        }

    rvreknd_one_real_to_complex(forward, a, NULL);
    for (r = 0; r < NX; ++r)
        for (c = 0; c < NC; ++c) {
            vrek_complex z = spectrum[r * NC + c];
            if (hypot(z.re, z.im) > best) {
                best = hypot(z.re, z.im);
                peak_r = r;
                peak_c = c;
            }
        }
    printf("peak at (%d, %d), magnitude %.3f of %d points\n", peak_r, peak_c, best, NX * NY);

    rvreknd_one_complex_to_real(backward, spectrum, NULL);
    for (r = 0; r < NX; ++r)
        for (c = 0; c < NY; ++c) error = fmax(error, fabs(a[r * ROW + c] / (NX * NY) - original[r * NY + c]));

    rvreknd_destroy_plan(forward);
    rvreknd_destroy_plan(backward);
    vrek_free(original);
    vrek_free(a);
    vrek_check_memory_leaks();

    /* A cosine is half its frequency and half its mirror: magnitude NX*NY/2. */
    if (peak_r != 3 || peak_c != 5 || fabs(best - NX * NY / 2) > 1e-9 || error > 1e-12) {
        fprintf(stderr, "unexpected result: peak (%d, %d) %g, round-trip error %g\n", peak_r, peak_c, best, error);
        return 1;
    }
    printf("round trip (divided by nx*ny) within 1e-12\n");
    return 0;
}
