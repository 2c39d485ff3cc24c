/* Globals and helpers of the shared test driver, used by both test modules. */
#ifndef DRIVER_H
#define DRIVER_H

#include <stdint.h>

#include <vrek/vrek.h>
#include "size_record.h"

/* Defined by each program: "vrek" or "rvrek". */
extern const char *prog_name;

extern int verbose;
extern int single_speed_case;
extern int wisdom_flag;
extern int measure_flag;
extern int speed_flag;
extern int speed_extra_flags;
extern int check_leaks;
extern int paranoid;
extern int howmany_fields;
extern int max_iterations;
extern int output_enabled;
extern char wisdom_file_name[128];

/* Command line and run sequence. */
int default_get_option(int argc, char **argv, char *argval, int argval_maxlen);
void handle_option(char opt, const char *argval);
void usage(int exit_when_done);

/* The wisdom file of -w: read when the option is read; at the end of the run
 * the wisdom is exported, read back as a check and written to the file. */
void read_wisdom_file(const char *name);
void save_wisdom(void);

/* The failure idiom: flush stdout, "FATAL ERROR: <reason>" on stderr, vrek_die. */
VREK_NORETURN void fatal(const char *reason);

/* Every random draw of both programs: a value in 0..32767. */
int random_draw(void);
double random_real(void);
int coin_flip(void);
int random_sign(void);
double compute_error(const vrek_complex *a, int astride, const vrek_complex *b, int bstride, int n);

/* Test arrays of count elements from vrek_malloc. */
vrek_complex *alloc_complex(int64_t count);
double *alloc_reals(int64_t count);

/* Sweeps and progress messages. */
extern int random_length_count;
void please_wait(void);
void please_wait_forever(void);
void testnd_correctness_both(struct size_spec size, int alt_api, int specific, int force_buf);
void testnd_all_variants(struct size_spec size);
void testnd_cube(int rank, int n);
void testnd_random(int rank);
void test_random_length(void);
void test_all_lengths(void);
void testnd_all_sizes(int rank);
void test_random_sizes(int rank);

/* Speed tests and time reporting. */
void test_speed(int n);
void test_speed_nd(struct size_spec spec);
char *format_time(double t);
double mflops(double t, int n);
double time_diff_seconds(vrek_time later, vrek_time earlier);

/* Timer resolution test. */
void test_timer(void);
int fib(int n);
void negative_time_warning(void);

#endif
