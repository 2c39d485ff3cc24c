/* One-dimensional real correctness: every layout of strides and batch sizes,
 * in and out of place, against the complex library's transform of the same
 * data, with markers in every gap between strided elements. */
#include <stdio.h>

#include "correctness_runs.h"
#include "driver.h"
#include "real_module.h"
#include "test_main.h"

/* Random data for transform 0, copied to every other transform of the batch;
 * cin receives the same data as the complex reference sees it. */
static void fill_batch(int n, double *a, int stride, int howmany, int dir, vrek_complex *cin)
{
    // Transforms lie end to end, element i of transform j at (j * n + i) * stride: with n = 4 and
    // stride 3, element 2 of transform 1 is slot 18. The 64-bit indices keep that product from
    // overflowing int.
    fill_random(a, n, stride);
    for (int64_t j = 1; j < howmany; ++j)
        for (int64_t i = 0; i < n; ++i)
            a[(j * n + i) * stride] = a[i * stride];
    // A backward transform reads half-complex data, so its reference input is the full
    // conjugate-symmetric spectrum which that data stands for.
    if (dir == VREK_FORWARD) {
        for (int64_t i = 0; i < n; ++i) {
            cin[i].re = a[i * stride];
            cin[i].im = 0.0;
        }
    } else {
        unpack_halfcomplex(n, a, stride, cin);
    }
}

// Slots with k = 0 hold data and are left alone; stride 1 has no gaps. A marker depends on its
// position, so one moved from elsewhere in the array is noticed: slot 4 of a stride-3 array holds
// 4.
static void mark_input_gaps(double *a, int64_t count, int stride)
{
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i)
            a[k + i * stride] = input_gap_re(i, stride, k);
}

// The output markers follow another formula: the slot that holds 4 in a stride-3 input (i = 1, k =
// 1) holds -2 here.
static void mark_output_gaps(double *a, int64_t count, int stride)
{
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i)
            a[k + i * stride] = output_gap_re(i, stride, k);
}

static void check_input_gaps(const double *a, int64_t count, int stride, const char *reason)
{
    // Equality can be exact because the marker is recomputed by the function that wrote it; the
    // negated test also catches NaN.
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i)
            if (!(a[k + i * stride] == input_gap_re(i, stride, k)))
                fatal(reason);
}

static void check_output_gaps(const double *a, int64_t count, int stride)
{
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i)
            if (!(a[k + i * stride] == output_gap_re(i, stride, k)))
                fatal("output has been overwritten");
}

/* The expected real result of transforming cin with the complex plan. */
static void reference_result(int n, int dir, vrek_plan ref, vrek_complex *cin, vrek_complex *cout,
                             double *expected)
{
    // One contiguous transform is enough, since fill_batch gives the whole batch the same data.
    vrek(ref, 1, cin, 1, n, cout, 1, n);
    if (dir == VREK_FORWARD) {
        // Real input gives a conjugate-symmetric spectrum, so frequencies 0 to n/2 carry all of
        // it.
        pack_halfcomplex(n, cout, expected);
    } else {
        // cin is conjugate-symmetric here, so the imaginary parts of the result hold nothing but
        // rounding noise.
        for (int i = 0; i < n; ++i)
            expected[i] = cout[i].re;
    }
}

static void check_batch(int n, const double *a, int stride, int howmany, const double *expected,
                        const char *reason)
{
    for (int64_t j = 0; j < howmany; ++j)
        if (!(compute_real_error(a + j * n * stride, stride, expected, 1, n) < 1e-6))
            fatal(reason);
}

void test_out_of_place(int n, int istride, int ostride, int howmany, int dir, vrek_plan ref, int specific)
{
    const int flags = plan_flags_under_test(0);

    const int64_t count = (int64_t)n * howmany;
    // The size includes the gap after the last element, which the marking loops fill too.
    double *in = alloc_reals(count * istride);
    vrek_complex *cin = alloc_complex(n);
    double *out = alloc_reals(count * ostride);
    vrek_complex *cout = alloc_complex(n);
    double *expected = alloc_reals(n);

    rvrek_plan plan = specific ? rvrek_create_plan_specific(n, dir, flags, in, istride, out, ostride)
                               : rvrek_create_plan(n, dir, flags);
    if (!plan)
        fatal("can't create plan");

    // Data and markers go in after planning, so anything planning might write to the arrays cannot
    // reach the test.
    fill_batch(n, in, istride, howmany, dir, cin);
    mark_input_gaps(in, count, istride);
    mark_output_gaps(out, count, ostride);

    if (verbose > 1)
        rvrek_print_plan(plan);

    // The single-transform call takes no strides, so it fits only this layout; there the coin
    // picks between the two entry points.
    if (howmany == 1 && istride == 1 && ostride == 1 && !coin_flip())
        rvrek_one(plan, in, out);
    else
        rvrek(plan, howmany, in, istride, n * istride, out, ostride, n * ostride);
    rvrek_destroy_plan(plan);

    check_input_gaps(in, count, istride, "input has been overwritten");
    check_output_gaps(out, count, ostride);

    reference_result(n, dir, ref, cin, cout, expected);
    check_batch(n, out, ostride, howmany, expected, "test_out_of_place: wrong answer");

    if (verbose > 1)
        printf("OK\n");

    vrek_free(in);
    vrek_free(cin);
    vrek_free(out);
    vrek_free(cout);
    vrek_free(expected);
}

void test_in_place(int n, int istride, int howmany, int dir, vrek_plan ref, int specific)
{
    const int flags = plan_flags_under_test(VREK_IN_PLACE);

    const int64_t count = (int64_t)n * howmany;
    double *a = alloc_reals(count * istride);
    vrek_complex *cin = alloc_complex(n);
    vrek_complex *cout = alloc_complex(n);
    double *expected = alloc_reals(n);

    rvrek_plan plan = specific ? rvrek_create_plan_specific(n, dir, flags, a, istride, a, istride)
                               : rvrek_create_plan(n, dir, flags);
    if (!plan)
        fatal("can't create plan");

    // cin keeps its own copy of the data, which the transform is about to overwrite in a.
    fill_batch(n, a, istride, howmany, dir, cin);
    mark_input_gaps(a, count, istride);

    if (verbose > 1)
        rvrek_print_plan(plan);

    // In place there is no separate output, so NULL and zero strides are passed for it.
    if (howmany == 1 && istride == 1 && !coin_flip())
        rvrek_one(plan, a, NULL);
    else
        rvrek(plan, howmany, a, istride, n * istride, NULL, 0, 0);
    rvrek_destroy_plan(plan);

    /* The data array is also the output, so a damaged gap is an output fault. */
    check_input_gaps(a, count, istride, "output has been overwritten");

    reference_result(n, dir, ref, cin, cout, expected);
    check_batch(n, a, istride, howmany, expected, "test_in_place: wrong answer");

    if (verbose > 1)
        printf("OK\n");

    vrek_free(a);
    vrek_free(cin);
    vrek_free(cout);
    vrek_free(expected);
}

/* The complex library's plans serve as reference as they are. */
void test_correctness(int n)
{
    run_correctness(n, NULL);
}
