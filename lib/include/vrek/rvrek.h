/* rvrek: real-data discrete Fourier transforms in double precision.
 *
 * One-dimensional plans map n reals to the half-complex layout and back:
 * element 0 holds the real part of frequency 0; for 1 <= k, 2k < n, element k
 * holds the real part and element n-k the imaginary part of frequency k; for
 * even n element n/2 holds the real part of frequency n/2.
 * Multi-dimensional plans map a row-major real array to n_last/2 + 1 complex
 * values per row; in place, each real row occupies 2*(n_last/2 + 1) doubles.
 * Neither direction normalises.  Allocator, clock and errors are vrek's;
 * flags and in-place rules are those of vrek.h.  Plan creation returns null
 * for a problem it cannot solve; a call on a null plan, a plan of the wrong
 * kind or direction, a null input or a negative howmany ends the program
 * through vrek_die (status 2). */
#ifndef RVREK_H
#define RVREK_H

#include <vrek/vrek.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Same record layout as vrek_plan: n, an unread int, dir, flags. */
typedef vrek_plan rvrek_plan;
typedef struct rvreknd_plan_struct *rvreknd_plan;

/* Called, when set, with every one-dimensional real plan the planner
 * builds, under the rules of vrek_plan_hook. */
extern void (*rvrek_plan_hook)(rvrek_plan plan);

/* A plan for one-dimensional real transforms of length n >= 1 (any n).
 * VREK_FORWARD maps n reals to n doubles in the half-complex layout;
 * VREK_BACKWARD maps that layout back to n reals.  Returns null for n < 1
 * or another dir; free it with rvrek_destroy_plan (not vrek_destroy_plan). */
rvrek_plan rvrek_create_plan(int n, int dir, int flags);
/* The same, planned for the caller's arrays (n doubles at their strides).
 * Real planning does not time on the arrays today, and leaves them as
 * they are; treat them as overwritten under VREK_MEASURE all the same. */
rvrek_plan rvrek_create_plan_specific(int n, int dir, int flags,
                                      double *in, int istride,
                                      double *out, int ostride);
/* Frees a one-dimensional real plan; null is ignored, a complex plan ends
 * the program. */
void rvrek_destroy_plan(rvrek_plan plan);
/* Runs howmany transforms: element j of transform t at in[t*idist +
 * j*istride], its result at out[t*odist + j*ostride], counted in doubles.
 * In place (results replace the input) when the plan has VREK_IN_PLACE or
 * out is null.  Out of place, in is not written.  howmany 0 does nothing. */
void rvrek(rvrek_plan plan, int howmany,
           double *in, int istride, int idist,
           double *out, int ostride, int odist);
/* One transform of contiguous arrays. */
void rvrek_one(rvrek_plan plan, double *in, double *out);
/* Prints the plan's structure and its complex sub-plan on standard output. */
void rvrek_print_plan(rvrek_plan plan);

/* A plan for multi-dimensional real transforms of a row-major real array of
 * n[0] x ... x n[rank-1] (1 <= rank <= 20, every n[k] >= 1, at most 2^40
 * points).  VREK_FORWARD is real-to-complex, VREK_BACKWARD complex-to-real;
 * the complex side holds n[rank-1]/2 + 1 values per row.  With
 * VREK_IN_PLACE each real row is padded to 2*(n[rank-1]/2 + 1) doubles.
 * Returns null for a bad rank, length or dir; free it with
 * rvreknd_destroy_plan. */
rvreknd_plan rvreknd_create_plan(int rank, const int *n, int dir, int flags);
/* rvreknd_create_plan of rank 2 (nx rows of ny reals) and rank 3. */
rvreknd_plan rvrek2d_create_plan(int nx, int ny, int dir, int flags);
rvreknd_plan rvrek3d_create_plan(int nx, int ny, int nz, int dir, int flags);
/* The same, planned for the caller's arrays.  In place, istride tells the
 * plan how many interleaved transforms to size its buffers for; the arrays
 * are not written today (treat them as overwritten under VREK_MEASURE). */
rvreknd_plan rvreknd_create_plan_specific(int rank, const int *n, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
rvreknd_plan rvrek2d_create_plan_specific(int nx, int ny, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
rvreknd_plan rvrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
/* Frees a multi-dimensional real plan; null is ignored. */
void rvreknd_destroy_plan(rvreknd_plan plan);
/* howmany real-to-complex transforms with a VREK_FORWARD plan.  Real
 * element (r, j) (row r, last index j) of transform t is read from
 * in[t*idist + (r*n_last + j)*istride], complex value (r, q) written to
 * out[t*odist + (r*(n_last/2+1) + q)*ostride].  Out of place the input is
 * not written.  In place (VREK_IN_PLACE, or out null or equal to in), real
 * element (r, j) lies at in[t*idist + (2*(n_last/2+1)*r + j)*istride] in
 * doubles and the complex view uses the same stride and distance, counted
 * in complex elements; batches interleave (istride >= howmany, idist 1).
 * A VREK_BACKWARD plan ends the program. */
void rvreknd_real_to_complex(rvreknd_plan plan, int howmany,
                             double *in, int istride, int idist,
                             vrek_complex *out, int ostride, int odist);
/* howmany complex-to-real transforms with a VREK_BACKWARD plan, the same
 * layouts with roles swapped.  Out of place the input is not written.  A
 * VREK_FORWARD plan ends the program. */
void rvreknd_complex_to_real(rvreknd_plan plan, int howmany,
                             vrek_complex *in, int istride, int idist,
                             double *out, int ostride, int odist);
/* One transform with unit strides; out is null in place. */
void rvreknd_one_real_to_complex(rvreknd_plan plan, double *in, vrek_complex *out);
void rvreknd_one_complex_to_real(rvreknd_plan plan, vrek_complex *in, double *out);
/* Prints the plan's rows, row plan and complex plan on standard output. */
void rvreknd_print_plan(rvreknd_plan plan);

#ifdef __cplusplus
}
#endif

#endif
