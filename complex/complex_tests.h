/* Routines of the complex test module shared between its files, and with
 * the planner test's paranoid hook. */
#ifndef COMPLEX_TESTS_H
#define COMPLEX_TESTS_H

#include <stdint.h>

#include <vrek/vrek.h>

/* Unit-stride complex arrays of n elements. */
void zero_array(int64_t n, vrek_complex *a);
void fill_random(vrek_complex *a, int64_t n);
void copy_array(vrek_complex *dst, const vrek_complex *src, int64_t n);
void add_arrays(vrek_complex *c, const vrek_complex *a, const vrek_complex *b, int64_t n);
void subtract_arrays(vrek_complex *c, const vrek_complex *a, const vrek_complex *b, int64_t n);
void scale_array(vrek_complex *a, double re, double im, int64_t n);
/* Cyclic shift by one row along one dimension: the arrays are n_before
 * blocks of n rows of n_after elements, and row m of dst gets row m + 1
 * (mod n) of src. */
void rotate_array(vrek_complex *dst, const vrek_complex *src, int64_t n, int64_t n_before, int64_t n_after);
/* Ends the run as a failed verification when a and b differ by more than 1e-6. */
void ergun_check(const vrek_complex *a, const vrek_complex *b, int n);

/* Product of dims[0..rank-1]: 0 when the rank or a length is below 1, and
 * INT64_MAX once it passes what an int can hold, so that it never overflows. */

/* Randomized verification that a plan computes the transform at all. */
void test_ergun(int n, int dir, vrek_plan plan);
void testnd_ergun(int rank, const int *dims, int dir, vreknd_plan plan);

/* Multi-dimensional tests of plans under test against a validated reference. */
void testnd_out_of_place(int rank, const int *dims, int dir, vreknd_plan ref_plan);
void testnd_in_place(int rank, const int *dims, int dir, vreknd_plan ref_plan, int alt_api, int specific,
                     int force_buf);

#endif
