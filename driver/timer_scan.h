/* The arithmetic of the timer resolution test, kept apart from the clock so
 * that it can be checked with made-up timings.  table[i] is the smallest time
 * measured for 2^i units of busy work, entries 0..last filled. */
#ifndef TIMER_SCAN_H
#define TIMER_SCAN_H

#define TIMER_TABLE_SIZE 32

/* Smallest positive entry of table[0..last]; 10000.0 when there is none. */
double timer_resolution(const double *table, int last);

/* Index k of the shortest entry from which every longer measurement agrees
 * per iteration with the longest one to within acc (0.1 for 10 %).
 * A 0/0 quotient counts as agreeing.  0 <= k <= last. */
int timer_consistency_index(const double *table, int last, double acc);

#endif
