// Timer resolution test (-t): how fine the library clock is and how long an
// interval must be before timings made with it agree.
#include <cmath>
#include <cstdio>

#include "driver.h"
#include "timer_scan.h"

// Times busy work in amounts that double from entry to entry, then reads two things off the table:
// the smallest positive interval, and the shortest run whose time per unit already matches the
// longest run. test_timer first looks for a clock that runs backwards, then measure_series fills
// the table and returns the last filled index, which bounds each later read.
static const int TIMER_TRIES = 4;
static const double TIMER_TRY_BUDGET = 2.0;
static const double TIMER_STOP_SECONDS = 10.0;
static const double TIMER_RESOLUTION_START = 10000.0;

// Sinks for the busy work.  Volatile, so that the stores happen and the
// compiler can neither drop the loops nor fold fib into a constant.
volatile int timer_loop_sink;
volatile int timer_work_sink;
static volatile int busy_work_arg = 9;

// The double recursion is the work being timed: fib(9) takes 109 calls and fib(8) takes 67, so one
// unit of busy_work is 176 calls. A quicker formula would shrink the measured times.
int fib(int n)
{
    if (n <= 1)
        return n;
    return fib(n - 1) + fib(n - 2);
}

void negative_time_warning(void)
{
    if (!output_enabled)
        return;
    fprintf(stderr, "* PROBLEM: I measured a negative time interval.\n");
    fprintf(stderr, "* Please make sure you defined the timer correctly\n");
    fprintf(stderr, "* Please report it to vrek-bugs@example.org\n");
}

double timer_resolution(const double *table, int last)
{
    double best = TIMER_RESOLUTION_START;
    for (int i = 0; i <= last; ++i)
        if (table[i] > 0.0 && table[i] < best)
            best = table[i];
    return best;
}

// Walks down from the longest run and stops at the first entry that disagrees. With last = 3,
// times 0, 3, 4.2, 8 and acc = 0.1, the times per unit are 0, 1.5, 1.05 and 1: entry 2 is off by 5
// % and passes, entry 1 by 50 % and stops the walk, so the result is 2.
int timer_consistency_index(const double *table, int last, double acc)
{
    double p_last = table[last] / ldexp(1.0, last);
    int j;
    for (j = last; j >= 0; --j) {
        double p = table[j] / ldexp(1.0, j);
        // A NaN quotient (0/0) compares false, so it counts as agreeing.
        if (fabs((p - p_last) / p_last) > acc)
            break;
    }
    return j + 1;
}

static void busy_work(unsigned long units)
{
    for (unsigned long u = 0; u < units; ++u) {
        int n = busy_work_arg;
        timer_work_sink = fib(n) + fib(n - 1);
    }
}

// Fills table[0..last] and returns last.
static int measure_series(double *table)
{
    vrek_time series_start = vrek_gettimeofday_get_time();
    for (int i = 0; i < TIMER_TABLE_SIZE; ++i) {
        unsigned long iter = 1UL << i;
        double tmin = 1.0e10, tmax = -1.0e10;
        for (int attempt = 0; attempt < TIMER_TRIES; ++attempt) {
            vrek_time t0 = vrek_gettimeofday_get_time();
            busy_work(iter);
            vrek_time t1 = vrek_gettimeofday_get_time();
            double t = time_diff_seconds(t1, t0);
            // The smallest try counts, because interruptions by other programs only lengthen a
            // run.
            if (t < tmin)
                tmin = t;
            if (t > tmax)
                tmax = t;
            // The budget covers the whole series, not one entry: once 2 seconds have gone by since
            // series_start, each further entry gets a single try.
            if (time_diff_seconds(t1, series_start) > TIMER_TRY_BUDGET)
                break;
        }
        if (tmin < 0.0)
            negative_time_warning();
        table[i] = tmin;
        if (verbose > 1 && output_enabled) {
            printf("Number of iterations = 2^%d = %lu, time = %g, time/iter = %g\n", i, iter, tmin,
                   tmin / iter);
            printf("   (out of %d tries, tmin = %g, tmax = %g)\n", TIMER_TRIES, tmin, tmax);
        }
        // Entries above i stay uninitialised after this return, so callers must not read past it.
        if (table[i] > TIMER_STOP_SECONDS)
            return i;
    }
    return TIMER_TABLE_SIZE - 1;
}

void test_timer(void)
{
    double table[TIMER_TABLE_SIZE];

    please_wait();

    vrek_time t0 = vrek_gettimeofday_get_time();
    for (int i = 0; i < 10000; ++i)
        timer_loop_sink = i;
    vrek_time t1 = vrek_gettimeofday_get_time();
    if (time_diff_seconds(t1, t0) < 0.0)
        negative_time_warning();

    int last = measure_series(table);

    if (verbose > 0 && output_enabled)
        printf("\nMinimum resolvable time interval = %g seconds.\n\n", timer_resolution(table, last));

    // Three passes, for 10, 1 and 0.1 %; the bound lies well between 0.001 and 0.0001, so rounding
    // in acc cannot change their number.
    for (double acc = 0.1; acc > 0.0005; acc *= 0.1) {
        int k = timer_consistency_index(table, last, acc);
        if (verbose > 0 && output_enabled)
            printf("Minimum time for %g%% consistency = %g seconds.\n", acc * 100.0, table[k]);
    }

    if (verbose > 0 && output_enabled)
        printf("\nMinimum time used in VREK timing (VREK_TIME_MIN) = %g seconds.\n", VREK_TIME_MIN);
}
