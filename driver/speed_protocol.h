/* The steps that every speed-measurement entry shares: planner timing, the
 * doubling timing loop and the report lines.  The entries supply only their
 * arrays, plan calls and transform call. */
#ifndef SPEED_PROTOCOL_H
#define SPEED_PROTOCOL_H

#include <stdint.h>

#include <vrek/vrek.h>

/* Performs one transform call of the case being timed. */
typedef void (*speed_run_fn)(void *ctx);
/* Reads a clock; the library clock in the programs, a fake one in tests. */
typedef vrek_time (*speed_clock_fn)(void);

/* Passes of 1, 2, 4, ... calls until one pass lasts at least 2 seconds;
 * returns the time of one call of that pass.  A clock that never lets a
 * pass reach 2 seconds is fatal ("timer does not advance"). */
double speed_timing_loop(speed_run_fn run, void *ctx);
double speed_timing_loop_with_clock(speed_run_fn run, void *ctx, speed_clock_fn clock);

/* Flags of a speed-test plan: the speed planner flag, the layout flag
 * (0 or VREK_IN_PLACE), wisdom and the extra flags of -N. */
int speed_plan_flags(int layout);

/* Seconds elapsed on the library clock since t0. */
double seconds_since(vrek_time t0);

/* "time for planner" at verbose > 1. */
void report_planner_time(double seconds);

/* The time line, its per-point part and the "mflops" line, then the empty
 * line, all at verbose > 0.  formula is the text before " / (t in
 * microseconds)", e.g. "5 (n log2 n)"; scale multiplies mflops(per, points). */
void report_speed(double per, int points, const char *formula, double scale);

/* Number of elements of howmany interleaved fields of a given size, checked
 * so that neither it nor its byte count overflows. */
int64_t speed_elements(int64_t points, int howmany, int64_t element_bytes);

/* Product of dims[0..rank-1]; fatal when it does not fit an int. */
int speed_points(int rank, const int *dims);

#endif
