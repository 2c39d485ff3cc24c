/* One-dimensional complex correctness: validated reference plans, then 144
 * runs of fresh plans over strides, batch sizes, directions and creation
 * variants, with sentinels in every gap between strided elements. */
#include <stdio.h>

#include "complex_tests.h"
#include "correctness_runs.h"
#include "driver.h"
#include "test_main.h"

// Runs a plan on a strided batch and compares the result with what a reference plan makes of a
// packed copy of the same input. fill_strided puts data at every stride-th element, and mark_gaps
// fills the elements between with values computed from their position. After the run check_gaps
// computes these values again, so a stray write shows up without a saved copy of the gaps.
// test_correctness starts the runs through run_correctness, handing it test_ergun as the
// validator.
static void mark_gaps(vrek_complex *a, int64_t count, int stride, int is_output)
{
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i) {
            vrek_complex *g = &a[i * stride + k];
            g->re = is_output ? output_gap_re(i, stride, k) : input_gap_re(i, stride, k);
            g->im = is_output ? output_gap_im(i, stride, k) : input_gap_im(i, stride, k);
        }
}

/* Exact comparison: a NaN never matches its sentinel. */
static void check_gaps(const vrek_complex *a, int64_t count, int stride, int is_output)
{
    // Offset 0 holds data, so gaps start at 1: with stride 3, element 2 sits at index 6 and its
    // gaps at 7 and 8. Stride 1 has no gaps.
    for (int k = 1; k < stride; ++k)
        for (int64_t i = 0; i < count; ++i) {
            const vrek_complex g = a[i * stride + k];
            const double re = is_output ? output_gap_re(i, stride, k) : input_gap_re(i, stride, k);
            const double im = is_output ? output_gap_im(i, stride, k) : input_gap_im(i, stride, k);
            if (!(g.re == re && g.im == im))
                fatal(is_output ? "output has been overwritten" : "input has been overwritten");
        }
}

/* Random data at every strided position of a, with a copy packed in copy. */
static void fill_strided(vrek_complex *a, vrek_complex *copy, int64_t count, int stride)
{
    for (int64_t i = 0; i < count; ++i) {
        copy[i].re = random_real();
        copy[i].im = random_real();
        a[i * stride] = copy[i];
    }
}

/* What the reference plan makes of each of the howmany packed vectors. */
static void reference_results(vrek_plan ref_plan, int n, int howmany, vrek_complex *in, vrek_complex *out)
{
    // The 64-bit t makes the offset t * n a 64-bit product too.
    for (int64_t t = 0; t < howmany; ++t)
        vrek(ref_plan, 1, in + t * n, 1, n, out + t * n, 1, n);
}

void test_out_of_place(int n, int istride, int ostride, int howmany, int dir, vrek_plan ref_plan, int specific)
{
    const int flags = plan_flags_under_test(0);
    // Widened before multiplying, so that a large batch does not overflow int.
    const int64_t count = (int64_t)n * howmany;

    vrek_complex *in = alloc_complex(count * istride);
    vrek_complex *in_copy = alloc_complex(count);
    vrek_complex *out = alloc_complex(count * ostride);
    vrek_complex *expected = alloc_complex(count);

    // A specific plan is created for these very arrays and strides, so they must be allocated
    // before it.
    vrek_plan plan = specific ? vrek_create_plan_specific(n, dir, flags, in, istride, out, ostride)
                              : vrek_create_plan(n, dir, flags);

    // Filled after planning, so that nothing planning does to the arrays can reach the test data.
    fill_strided(in, in_copy, count, istride);
    mark_gaps(in, count, istride, 0);
    mark_gaps(out, count, ostride, 1);

    if (!plan)
        fatal("can't create plan");
    if (verbose > 1)
        vrek_print_plan(plan);

    // vrek_one takes no strides or batch size, so it can stand in only for a single unit-stride
    // transform; the coin flip lets both calls get tested.
    if (howmany == 1 && istride == 1 && ostride == 1 && !coin_flip())
        vrek_one(plan, in, out);
    else
        vrek(plan, howmany, in, istride, n * istride, out, ostride, n * ostride);
    vrek_destroy_plan(plan);

    check_gaps(in, count, istride, 0);
    check_gaps(out, count, ostride, 1);

    // Works from the packed copy, so the comparison does not depend on what the plan did to in.
    reference_results(ref_plan, n, howmany, in_copy, expected);
    // Written as a negated "less than" so that a NaN error fails as well.
    if (!(compute_error(out, ostride, expected, 1, (int)count) < 1e-6))
        fatal("test_out_of_place: wrong answer");

    if (verbose > 1)
        printf("OK\n");

    vrek_free(in);
    vrek_free(in_copy);
    vrek_free(out);
    vrek_free(expected);
}

void test_in_place(int n, int istride, int howmany, int dir, vrek_plan ref_plan, int specific)
{
    const int flags = plan_flags_under_test(VREK_IN_PLACE);
    const int64_t count = (int64_t)n * howmany;

    vrek_complex *data = alloc_complex(count * istride);
    vrek_complex *in_copy = alloc_complex(count);
    vrek_complex *expected = alloc_complex(count);

    vrek_plan plan = specific ? vrek_create_plan_specific(n, dir, flags, data, istride, NULL, 0)
                              : vrek_create_plan(n, dir, flags);

    fill_strided(data, in_copy, count, istride);
    // The single buffer is treated as input. check_gaps below must get the same 0, because the
    // flag selects which functions compute the marks.
    mark_gaps(data, count, istride, 0);

    if (!plan)
        fatal("can't create plan");
    if (verbose > 1)
        vrek_print_plan(plan);

    // The output arguments are NULL and 0 because the result replaces the input in data, at the
    // same stride.
    if (howmany == 1 && istride == 1 && !coin_flip())
        vrek_one(plan, data, NULL);
    else
        vrek(plan, howmany, data, istride, n * istride, NULL, 0, 0);
    vrek_destroy_plan(plan);

    check_gaps(data, count, istride, 0);

    reference_results(ref_plan, n, howmany, in_copy, expected);
    if (!(compute_error(data, istride, expected, 1, (int)count) < 1e-6))
        fatal("test_in_place: wrong answer");

    if (verbose > 1)
        printf("OK\n");

    vrek_free(data);
    vrek_free(in_copy);
    vrek_free(expected);
}

/* The reference plans are validated before anything is compared with them. */
void test_correctness(int n)
{
    run_correctness(n, test_ergun);
}
