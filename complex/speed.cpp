// Speed measurement of complex plans: one case of -s per call, following the
// shared protocol of speed_protocol.h.
#include <cstdint>
#include <cstdio>

#include "complex_tests.h"
#include "driver.h"
#include "speed_protocol.h"
#include "test_main.h"
#include <vrek/vrek.h>

// Times complex transforms through the shared timing loop, which sees only a function and a
// context pointer. Each entry allocates its arrays, times the creation of the plan, passes
// run_complex or run_complex_nd to speed_timing_loop with a complex_speed_case as context, then
// destroys the plan and reports. The arrays must exist before planning, because a specific plan is
// created with the very arrays and strides that the timed calls use.
struct complex_speed_case {
    vrek_plan plan;
    vreknd_plan plan_nd;
    vrek_complex *in;
    vrek_complex *out;
};

static void run_complex(void *ctx)
{
    struct complex_speed_case *c = (struct complex_speed_case *)ctx;
    // The fields are interleaved, with stride howmany_fields and distance 1: with 3 fields,
    // element 2 of field 1 sits at index 2 * 3 + 1 = 7.
    vrek(c->plan, howmany_fields, c->in, howmany_fields, 1, c->out, howmany_fields, 1);
}

static void run_complex_nd(void *ctx)
{
    struct complex_speed_case *c = (struct complex_speed_case *)ctx;
    // The plan works in place on c->in, so there is no output array to pass.
    vreknd(c->plan_nd, howmany_fields, c->in, howmany_fields, 1, nullptr, 0, 0);
}

void test_speed_aux(int n, int dir, int flags, int specific)
{
    int64_t count = speed_elements(n, howmany_fields, sizeof(vrek_complex));
    struct complex_speed_case c = {};
    c.in = (vrek_complex *)vrek_malloc((size_t)count * sizeof(vrek_complex));
    c.out = (vrek_complex *)vrek_malloc((size_t)count * sizeof(vrek_complex));
    int plan_flags = speed_plan_flags(flags);

    vrek_time t0 = vrek_gettimeofday_get_time();
    if (specific)
        c.plan = vrek_create_plan_specific(n, dir, plan_flags, c.in, howmany_fields, c.out, howmany_fields);
    else
        c.plan = vrek_create_plan(n, dir, plan_flags);
    double planner_time = seconds_since(t0);
    if (!c.plan)
        fatal("can't create plan");
    report_planner_time(planner_time);
    if (verbose > 1)
        vrek_print_plan(c.plan);

    // The plan about to be timed must compute the right transform.
    if (paranoid && !(flags & VREK_IN_PLACE)) {
        vrek_time v0 = vrek_gettimeofday_get_time();
        test_ergun(n, dir, c.plan);
        double validation_time = seconds_since(v0);
        if (verbose > 1)
            printf("time for validation: %f s\n", validation_time);
    }

    // Cleared only after planning and validation. The transform of zeros is zero, so repeated
    // in-place calls cannot make the values grow during the timing.
    zero_array(count, c.in);
    double per = speed_timing_loop(run_complex, &c);
    vrek_destroy_plan(c.plan);

    report_speed(per, n, "5 (n log2 n)", howmany_fields);
    vrek_free(c.in);
    vrek_free(c.out);
}

void test_speed_nd_aux(struct size_spec spec, int dir, int flags, int specific)
{
    int points = speed_points(spec.rank, spec.dims);
    int64_t count = speed_elements(points, howmany_fields, sizeof(vrek_complex));
    struct complex_speed_case c = {};
    c.in = (vrek_complex *)vrek_malloc((size_t)count * sizeof(vrek_complex));
    // VREK_IN_PLACE is added whatever the caller passed, because run_complex_nd supplies no output
    // array.
    int plan_flags = speed_plan_flags(flags | VREK_IN_PLACE);

    vrek_time t0 = vrek_gettimeofday_get_time();
    if (specific)
        c.plan_nd = vreknd_create_plan_specific(spec.rank, spec.dims, dir, plan_flags, c.in, howmany_fields,
                                                nullptr, 1);
    else
        c.plan_nd = vreknd_create_plan(spec.rank, spec.dims, dir, plan_flags);
    double planner_time = seconds_since(t0);
    if (!c.plan_nd)
        fatal("can't create plan");
    report_planner_time(planner_time);
    if (verbose > 1) {
        printf("\n");
        vreknd_print_plan(c.plan_nd);
        printf("\n");
    }

    zero_array(count, c.in);
    double per = speed_timing_loop(run_complex_nd, &c);
    vreknd_destroy_plan(c.plan_nd);

    // The measured time covers all fields, so the operation count for one field is scaled by
    // howmany_fields.
    report_speed(per, points, "5 (N log2 N)", howmany_fields);
    vrek_free(c.in);
}
