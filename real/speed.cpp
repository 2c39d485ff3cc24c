// Speed measurement of real plans: one case of -s per call, following the
// shared protocol of speed_protocol.h.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "driver.h"
#include "real_module.h"
#include <vrek/rvrek.h>
#include "speed_protocol.h"
#include "test_main.h"

// Times real transforms, one-dimensional or multi-dimensional, and reports planning time and
// speed. Each test allocates its arrays, times plan creation alone, zeroes the input and hands a
// callback with this struct to speed_timing_loop. The callbacks get their plan and arrays through
// the untyped ctx pointer, so the struct must outlive the loop. The one-dimensional test uses
// plan, in and out; the other uses plan_nd and in, transforming in place.
struct real_speed_case {
    rvrek_plan plan;
    rvreknd_plan plan_nd;
    double *in;
    double *out;
};

static void run_real(void *ctx)
{
    struct real_speed_case *c = (struct real_speed_case *)ctx;
    // The fields are interleaved: element i of field f is at i * howmany_fields + f.
    rvrek(c->plan, howmany_fields, c->in, howmany_fields, 1, c->out, howmany_fields, 1);
}

static void run_real_to_complex(void *ctx)
{
    struct real_speed_case *c = (struct real_speed_case *)ctx;
    rvreknd_real_to_complex(c->plan_nd, howmany_fields, c->in, howmany_fields, 1, nullptr, 0, 0);
}

static void run_complex_to_real(void *ctx)
{
    struct real_speed_case *c = (struct real_speed_case *)ctx;
    // The same memory is read as re/im pairs, so the stride counts complex values here.
    rvreknd_complex_to_real(c->plan_nd, howmany_fields, (vrek_complex *)c->in, howmany_fields, 1, nullptr, 0,
                            0);
}

void test_speed_aux(int n, int dir, int flags, int specific)
{
    int64_t count = speed_elements(n, howmany_fields, sizeof(double));
    struct real_speed_case c = {};
    c.in = (double *)vrek_malloc((size_t)count * sizeof(double));
    c.out = (double *)vrek_malloc((size_t)count * sizeof(double));
    int plan_flags = speed_plan_flags(flags);

    vrek_time t0 = vrek_gettimeofday_get_time();
    if (specific)
        c.plan = rvrek_create_plan_specific(n, dir, plan_flags, c.in, howmany_fields, c.out, howmany_fields);
    else
        c.plan = rvrek_create_plan(n, dir, plan_flags);
    double planner_time = seconds_since(t0);
    if (!c.plan)
        fatal("can't create plan");
    report_planner_time(planner_time);
    if (verbose > 1)
        rvrek_print_plan(c.plan);

    // Zeroed only after planning, which may have been given the array.
    zero_array(count, c.in);
    double per = speed_timing_loop(run_real, &c);
    rvrek_destroy_plan(c.plan);

    // The factor 0.5 matches the 5/2 in the label, half the customary 5 n log2 n of a complex
    // transform.
    report_speed(per, n, "5/2 (n log2 n)", 0.5 * howmany_fields);
    vrek_free(c.in);
    vrek_free(c.out);
}

void test_speed_nd_aux(struct size_spec spec, int dir, int flags, int specific)
{
    // The last dimension carries two more values, room for the n/2 + 1
    // complex outputs of each row of the in-place transform.
    struct size_spec padded = spec;
    // Tested before the addition, which would otherwise overflow int.
    if (padded.dims[padded.rank - 1] > INT_MAX - 2)
        fatal("size too large");
    padded.dims[padded.rank - 1] += 2;
    // Counts the padded size: 4 x 8 becomes 4 x 10 = 40, as a row of 8 reals yields 5 complex
    // values. The plan itself gets the unpadded spec.
    int points = speed_points(padded.rank, padded.dims);
    int64_t count = speed_elements(points, howmany_fields, sizeof(double));
    struct real_speed_case c = {};
    c.in = (double *)vrek_malloc((size_t)count * sizeof(double));
    int plan_flags = speed_plan_flags(flags | VREK_IN_PLACE);

    vrek_time t0 = vrek_gettimeofday_get_time();
    if (specific)
        c.plan_nd = rvreknd_create_plan_specific(spec.rank, spec.dims, dir, plan_flags, c.in, howmany_fields,
                                                 nullptr, 1);
    else
        c.plan_nd = rvreknd_create_plan(spec.rank, spec.dims, dir, plan_flags);
    double planner_time = seconds_since(t0);
    if (!c.plan_nd)
        fatal("can't create plan");
    report_planner_time(planner_time);
    if (verbose > 1) {
        printf("\n");
        rvreknd_print_plan(c.plan_nd);
        printf("\n");
    }

    // Each in-place pass transforms the previous result; zeros stay zero, so unnormalized repeats
    // cannot grow.
    zero_array(count, c.in);
    double per = speed_timing_loop(dir == VREK_FORWARD ? run_real_to_complex : run_complex_to_real, &c);
    rvreknd_destroy_plan(c.plan_nd);

    report_speed(per, points, "5/2 (N log2 N)", 0.5 * howmany_fields);
    vrek_free(c.in);
}
