/* Routines of the real-transform test module shared between its files (and
 * with the planner's paranoid hook). */
#ifndef REAL_MODULE_H
#define REAL_MODULE_H

#include <stdint.h>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

/* Real arrays: counts in elements, strides in elements. */
void zero_array(int64_t n, double *a);
void fill_random(double *a, int64_t n, int stride);
void add_arrays(double *dst, const double *a, const double *b, int64_t n);
void subtract_arrays(double *dst, const double *a, const double *b, int64_t n);
void scale_array(double *dst, const double *src, double x, int64_t n);
void rotate_array(double *dst, const double *src, int64_t n, int64_t n_before, int64_t n_after);
double compute_real_error(const double *a, int astride, const double *b, int bstride, int64_t n);
void ergun_check(const double *a, const double *b, int64_t n);

/* Half-complex arrays of length n. */
void halfcomplex_phase_shift(double *dst, const double *src, int n, int dir, double w);
void unpack_halfcomplex(int n, const double *r, int s, vrek_complex *c);
void pack_halfcomplex(int n, const vrek_complex *c, double *r);

/* Randomized verification of a one-dimensional real plan. */
void apply_real_plan(rvrek_plan plan, int n, const double *in, double *out);
void test_ergun(int n, int dir, rvrek_plan plan);

/* Multi-dimensional tests against a forward complex reference plan. */
void testnd_out_of_place(int rank, const int *dims, vreknd_plan ref);
void testnd_in_place(int rank, const int *dims, vreknd_plan ref, int alt_api, int specific);

#endif
