/* The one-dimensional correctness runs, shared by both test modules: the
 * driver walks the 144 layouts and prints the headers, each module supplies
 * test_out_of_place and test_in_place for its kind of transform. */
#ifndef CORRECTNESS_RUNS_H
#define CORRECTNESS_RUNS_H

#include <vrek/vrek.h>

/* Supplied by the test module. */
void test_out_of_place(int n, int istride, int ostride, int howmany, int dir, vrek_plan ref_plan, int specific);
void test_in_place(int n, int istride, int howmany, int dir, vrek_plan ref_plan, int specific);

/* Supplied by the driver. */
void test_out_of_place_both(int n, int istride, int ostride, int howmany, vrek_plan ref_forward,
                            vrek_plan ref_backward);
void test_in_place_both(int n, int istride, int howmany, vrek_plan ref_forward, vrek_plan ref_backward);
/* The 108 out-of-place runs, then the 36 in-place runs. */
void run_all_layouts(int n, vrek_plan ref_forward, vrek_plan ref_backward);

/* The whole correctness test of length n: progress text, forward and backward
 * reference plans (each passed to validate when it is not null), the 144
 * runs, the leak check and "OK". */
typedef void (*reference_check)(int n, int dir, vrek_plan plan);
void run_correctness(int n, reference_check validate);

/* Flags of a plan under test: the correctness settings, extra, and on the
 * flip of a coin VREK_FLAG_128. */
int plan_flags_under_test(int extra);

/* Gap sentinels for the gap element p = i*s + k (i the element number, s the
 * stride, 1 <= k < s).  The real program's markers are the real parts. */
double input_gap_re(long i, int s, int k);
double input_gap_im(long i, int s, int k);
double output_gap_re(long i, int s, int k);
double output_gap_im(long i, int s, int k);

#endif
