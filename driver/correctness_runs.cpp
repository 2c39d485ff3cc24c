/* The 144 one-dimensional runs of a correctness test and the gap sentinels;
 * each program supplies the single runs for its kind of transform. */
#include <limits.h>
#include <stdio.h>

#include "correctness_runs.h"
#include "driver.h"

// Walks a fixed grid of strides, field counts, directions and plan variants for one length, and
// calls the module's test_out_of_place or test_in_place at each point. run_correctness first
// creates a forward and a backward reference plan, lends them to the runs through run_all_layouts,
// and destroys them before the leak check. The remaining functions supply plan flags and gap
// values.
static const char *variant_name(int specific)
{
    return specific ? "specific" : "generic";
}

static int headers_on(void)
{
    return output_enabled && verbose > 1;
}

void test_out_of_place_both(int n, int istride, int ostride, int howmany, vrek_plan ref_forward,
                            vrek_plan ref_backward)
{
    for (int specific = 0; specific <= 1; ++specific) {
        if (headers_on())
            printf("TEST CORRECTNESS (out of place, VREK_FORWARD, %s) n = %d  istride = %d  ostride = %d  "
                   "howmany = %d\n",
                   variant_name(specific), n, istride, ostride, howmany);
        test_out_of_place(n, istride, ostride, howmany, VREK_FORWARD, ref_forward, specific);
        if (headers_on())
            printf("TEST CORRECTNESS (out of place, VREK_BACKWARD, %s) n = %d  istride = %d  ostride = %d  "
                   "howmany = %d\n",
                   variant_name(specific), n, istride, ostride, howmany);
        test_out_of_place(n, istride, ostride, howmany, VREK_BACKWARD, ref_backward, specific);
    }
}

void test_in_place_both(int n, int istride, int howmany, vrek_plan ref_forward, vrek_plan ref_backward)
{
    for (int specific = 0; specific <= 1; ++specific) {
        if (headers_on())
            printf("TEST CORRECTNESS (in place, VREK_FORWARD, %s) n = %d  istride = %d  howmany = %d\n",
                   variant_name(specific), n, istride, howmany);
        test_in_place(n, istride, howmany, VREK_FORWARD, ref_forward, specific);
        if (headers_on())
            printf("TEST CORRECTNESS (in place, VREK_BACKWARD, %s) n = %d  istride = %d  howmany = %d\n",
                   variant_name(specific), n, istride, howmany);
        test_in_place(n, istride, howmany, VREK_BACKWARD, ref_backward, specific);
    }
}

void run_all_layouts(int n, vrek_plan ref_forward, vrek_plan ref_backward)
{
    // 3 * 3 * 3 layouts, each with 2 plan variants and 2 directions, make the 108 runs.
    for (int istride = 1; istride <= 3; ++istride)
        for (int ostride = 1; ostride <= 3; ++ostride)
            for (int howmany = 1; howmany <= 3; ++howmany)
                test_out_of_place_both(n, istride, ostride, howmany, ref_forward, ref_backward);
    // In place there is no separate output stride, so 3 * 3 layouts times 4 make 36 runs.
    for (int istride = 1; istride <= 3; ++istride)
        for (int howmany = 1; howmany <= 3; ++howmany)
            test_in_place_both(n, istride, howmany, ref_forward, ref_backward);
}

static vrek_plan reference_plan(int n, int dir, reference_check validate)
{
    vrek_plan plan = vrek_create_plan(n, dir, measure_flag | wisdom_flag);
    if (!plan)
        fatal("can't create plan");
    // Validation comes before the plan is handed to any run as a reference.
    if (validate)
        validate(n, dir, plan);
    return plan;
}

void run_correctness(int n, reference_check validate)
{
    if (verbose > 0)
        printf("Testing correctness for n = %d...", n);
    // The progress text has no newline yet, so without the flush it could stay in the buffer
    // during the long runs.
    fflush(stdout);

    /* The widest layout addresses 9 n elements with int offsets. */
    if (n > INT_MAX / 9)
        fatal("size too large");

    vrek_plan ref_forward = reference_plan(n, VREK_FORWARD, validate);
    vrek_plan ref_backward = reference_plan(n, VREK_BACKWARD, validate);

    run_all_layouts(n, ref_forward, ref_backward);

    vrek_destroy_plan(ref_forward);
    vrek_destroy_plan(ref_backward);

    // Both reference plans must be gone by now, or they would count as leaks. planner_stress
    // clears check_leaks while it keeps plans alive, and the check is also skipped while wisdom is
    // in use.
    if (!(wisdom_flag & VREK_USE_WISDOM) && check_leaks)
        vrek_check_memory_leaks();

    if (verbose > 0)
        printf("OK\n");
}

int plan_flags_under_test(int extra)
{
    int flags = measure_flag | wisdom_flag | extra;
    // The coin is flipped anew on each call, so two plans with the same settings may differ in
    // this flag.
    if (coin_flip())
        flags |= VREK_FLAG_128;
    return flags;
}

/* Values that depend on the position, small integers held exactly, so that a
 * transform that writes a gap, even with a plausible value, is caught. */
double input_gap_re(long i, int s, int k)
{
    return (double)(i * s + k);
}

double input_gap_im(long i, int s, int k)
{
    return (double)(i * s - k);
}

// For i = 2, s = 3, k = 1 the input gap holds (7, 5) and the output gap (-5, -7).
double output_gap_re(long i, int s, int k)
{
    return (double)(k - i * s);
}

double output_gap_im(long i, int s, int k)
{
    return (double)(-i * s - k);
}
