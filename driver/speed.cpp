// Speed-test driver: the case sequences of -s, time formatting, the "mflops"
// figure and the timing loop that every measurement entry shares.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "driver.h"
#include "speed_protocol.h"
#include "test_main.h"

// A pass shorter than this ends the loop only when the count cannot grow.
static const double SPEED_PASS_SECONDS = 2.0;
// So many calls in zero time mean a clock that is not running at all.
static const int FROZEN_CLOCK_CALLS = 1 << 24;

// One buffer shared by all calls of format_time: the next call overwrites the text returned by the
// last, so a caller must use it first.
static char time_text[128];

char *format_time(double t)
{
    // Picks the largest unit that keeps the number at 1 or more, down to ns: 0.0005 s prints as
    // "500.000000 us".
    if (t < 1.0e-6)
        snprintf(time_text, sizeof time_text, "%f ns", t * 1.0e9);
    else if (t < 1.0e-3)
        snprintf(time_text, sizeof time_text, "%f us", t * 1.0e6);
    else if (t < 1.0)
        snprintf(time_text, sizeof time_text, "%f ms", t * 1.0e3);
    else
        snprintf(time_text, sizeof time_text, "%f s", t);
    return time_text;
}

// Counts 5 n log2 n operations per transform, with t in seconds: n = 1024 in 10 microseconds gives
// 5 * 1024 * 10 / 10 = 5120.
double mflops(double t, int n)
{
    return 5.0 * n * (log((double)n) / log(2.0)) / (t * 1.0e6);
}

double time_diff_seconds(vrek_time later, vrek_time earlier)
{
    vrek_time d = vrek_gettimeofday_time_diff(later, earlier);
    return d.tv_sec + d.tv_usec * 1.0e-6;
}

// layout is 0 or VREK_IN_PLACE in the calls made by the drivers below; the rest comes from the
// command-line settings.
int speed_plan_flags(int layout)
{
    return speed_flag | layout | wisdom_flag | speed_extra_flags;
}

double seconds_since(vrek_time t0)
{
    return time_diff_seconds(vrek_gettimeofday_get_time(), t0);
}

// Doubles the number of calls per pass until one pass lasts long enough, and returns the average
// of that last pass alone. A call of 0.3 s runs in passes of 1, 2, 4 and 8 calls; the last takes
// 2.4 s and yields 0.3. The clock is a parameter, so the loop can run against another time source.
double speed_timing_loop_with_clock(speed_run_fn run, void *ctx, speed_clock_fn clock)
{
    int count = 1;
    for (;;) {
        vrek_time t0 = clock();
        for (int i = 0; i < count; ++i)
            run(ctx);
        vrek_time t1 = clock();
        double t = time_diff_seconds(t1, t0);
        if (t >= SPEED_PASS_SECONDS)
            return t / count;
        // Without these two exits a stuck clock loops for ever or the count
        // overflows; neither can happen with a clock that runs.
        if ((count >= FROZEN_CLOCK_CALLS && t <= 0.0) || count > INT_MAX / 2)
            fatal("timer does not advance");
        // The test above has stopped any count over INT_MAX / 2, so doubling cannot overflow.
        count *= 2;
    }
}

double speed_timing_loop(speed_run_fn run, void *ctx)
{
    return speed_timing_loop_with_clock(run, ctx, vrek_gettimeofday_get_time);
}

void report_planner_time(double seconds)
{
    if (verbose > 1)
        printf("time for planner: %f s\n", seconds);
}

void report_speed(double per, int points, const char *formula, double scale)
{
    if (verbose > 0)
        printf("time for one fft: %s", format_time(per));
    // Kept apart from the printf above because both texts live in the one buffer of format_time.
    if (verbose > 0)
        printf(" (%s/point)\n", format_time(per / points));
    // scale is the number of fields when per covers several transforms, as the mflops figure
    // counts one.
    if (verbose > 0)
        printf("\"mflops\" = %s / (t in microseconds) = %f\n", formula, mflops(per, points) * scale);
    if (verbose > 0)
        printf("\n");
}

int64_t speed_elements(int64_t points, int howmany, int64_t element_bytes)
{
    // Dividing the limit rather than multiplying the sizes keeps the test itself from overflowing.
    // Passing it means the byte count fits too: 1024 points of 3 fields make 3072 elements, or
    // 49152 bytes at 16 bytes each.
    if (points < 0 || howmany < 1 || points > INT64_MAX / howmany / element_bytes)
        fatal("size too large");
    return points * howmany;
}

int speed_points(int rank, const int *dims)
{
    int64_t total = 1;
    for (int i = 0; i < rank; ++i) {
        if (dims[i] < 0)
            fatal("size too large");
        total *= dims[i];
        // Checked after every factor: total enters each step within an int, so the 64-bit product
        // is exact.
        if (total > INT_MAX)
            fatal("size too large");
    }
    return (int)total;
}

static void speed_preamble(void)
{
    please_wait();
    if (howmany_fields > 1 && verbose > 0 && output_enabled)
        printf("TIMING MULTIPLE-FIELD FFT: howmany=%d, stride=%d, dist=%d\n\n", howmany_fields,
               howmany_fields, 1);
}

static const char *variant_name(int specific)
{
    return specific ? "specific" : "generic";
}

void test_speed(int n)
{
    speed_preamble();
    // The single case of -1 is the forward, out-of-place, specific one.
    if (single_speed_case) {
        if (verbose > 0 && output_enabled)
            printf("SPEED TEST: n = %d, VREK_FORWARD, out of place, %s\n", n, "specific");
        test_speed_aux(n, VREK_FORWARD, 0, 1);
        return;
    }
    // Generic plans come first, then specific ones, each in both directions and both layouts,
    // which makes 8 measurements.
    for (int specific = 0; specific <= 1; ++specific) {
        const char *name = variant_name(specific);
        if (verbose > 0 && output_enabled)
            printf("SPEED TEST: n = %d, VREK_FORWARD, out of place, %s\n", n, name);
        test_speed_aux(n, VREK_FORWARD, 0, specific);
        if (verbose > 0 && output_enabled)
            printf("SPEED TEST: n = %d, VREK_FORWARD, in place, %s\n", n, name);
        test_speed_aux(n, VREK_FORWARD, VREK_IN_PLACE, specific);
        if (verbose > 0 && output_enabled)
            printf("SPEED TEST: n = %d, VREK_BACKWARD, out of place, %s\n", n, name);
        test_speed_aux(n, VREK_BACKWARD, 0, specific);
        if (verbose > 0 && output_enabled)
            printf("SPEED TEST: n = %d, VREK_BACKWARD, in place, %s\n", n, name);
        test_speed_aux(n, VREK_BACKWARD, VREK_IN_PLACE, specific);
    }
}

static void speed_nd_header(struct size_spec spec, const char *dir_name, int specific)
{
    if (verbose > 0 && output_enabled)
        printf("SPEED TEST: ");
    // print_dims tests output_enabled itself, so only verbose is checked here.
    if (verbose > 0)
        print_dims(spec);
    if (verbose > 0 && output_enabled)
        printf(", %s, in place, %s\n", dir_name, variant_name(specific));
}

void test_speed_nd(struct size_spec spec)
{
    speed_preamble();
    if (single_speed_case) {
        speed_nd_header(spec, "VREK_FORWARD", 1);
        test_speed_nd_aux(spec, VREK_FORWARD, VREK_IN_PLACE, 1);
        return;
    }
    // Multi-dimensional sizes are timed in place only, which leaves 4 measurements.
    for (int specific = 0; specific <= 1; ++specific) {
        speed_nd_header(spec, "VREK_FORWARD", specific);
        test_speed_nd_aux(spec, VREK_FORWARD, VREK_IN_PLACE, specific);
        speed_nd_header(spec, "VREK_BACKWARD", specific);
        test_speed_nd_aux(spec, VREK_BACKWARD, VREK_IN_PLACE, specific);
    }
}
