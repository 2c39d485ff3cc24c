/* rvrek: real-data discrete Fourier transforms in double precision.
 *
 * One-dimensional plans map n reals to the half-complex layout and back:
 * element 0 holds the real part of frequency 0; for 1 <= k, 2k < n, element k
 * holds the real part and element n-k the imaginary part of frequency k; for
 * even n element n/2 holds the real part of frequency n/2.
 * Multi-dimensional plans map a row-major real array to n_last/2 + 1 complex
 * values per row; in place, each real row occupies 2*(n_last/2 + 1) doubles.
 * Neither direction normalises.  Allocator, clock and errors are vrek's. */
#ifndef RVREK_H
#define RVREK_H

#include <vrek/vrek.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Same record layout as vrek_plan: n, an unread int, dir, flags. */
typedef vrek_plan rvrek_plan;
typedef struct rvreknd_plan_struct *rvreknd_plan;

/* Called, when set, with every one-dimensional real plan the planner builds. */
extern void (*rvrek_plan_hook)(rvrek_plan plan);

rvrek_plan rvrek_create_plan(int n, int dir, int flags);
rvrek_plan rvrek_create_plan_specific(int n, int dir, int flags,
                                      double *in, int istride,
                                      double *out, int ostride);
void rvrek_destroy_plan(rvrek_plan plan);
void rvrek(rvrek_plan plan, int howmany,
           double *in, int istride, int idist,
           double *out, int ostride, int odist);
void rvrek_one(rvrek_plan plan, double *in, double *out);
void rvrek_print_plan(rvrek_plan plan);

rvreknd_plan rvreknd_create_plan(int rank, const int *n, int dir, int flags);
rvreknd_plan rvrek2d_create_plan(int nx, int ny, int dir, int flags);
rvreknd_plan rvrek3d_create_plan(int nx, int ny, int nz, int dir, int flags);
rvreknd_plan rvreknd_create_plan_specific(int rank, const int *n, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
rvreknd_plan rvrek2d_create_plan_specific(int nx, int ny, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
rvreknd_plan rvrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags,
                                          double *in, int istride,
                                          double *out, int ostride);
void rvreknd_destroy_plan(rvreknd_plan plan);
/* In place (VREK_IN_PLACE, null output): the complex view uses the same
 * stride and distance as the real view, counted in complex elements. */
void rvreknd_real_to_complex(rvreknd_plan plan, int howmany,
                             double *in, int istride, int idist,
                             vrek_complex *out, int ostride, int odist);
void rvreknd_complex_to_real(rvreknd_plan plan, int howmany,
                             vrek_complex *in, int istride, int idist,
                             double *out, int ostride, int odist);
void rvreknd_one_real_to_complex(rvreknd_plan plan, double *in, vrek_complex *out);
void rvreknd_one_complex_to_real(rvreknd_plan plan, vrek_complex *in, double *out);
void rvreknd_print_plan(rvreknd_plan plan);

#ifdef __cplusplus
}
#endif

#endif
