/* vrek: complex discrete Fourier transforms in double precision.
 *
 * A plan of direction dir computes X[j] = sum_k x[k] exp(dir 2 pi i j k / n),
 * unnormalised, along every dimension of a row-major array.  Element j of
 * transform t of a batch lies at t*dist + j*stride, counted in elements.
 * Usable from C11 and C++.  The user guide is docs/guide.md.
 *
 * Errors, in short: plan creation returns null for a problem it cannot
 * solve (a length or rank below 1, a direction other than VREK_FORWARD or
 * VREK_BACKWARD, a size whose offsets overflow).  Calls that would corrupt
 * memory or compute nonsense (a null plan, a null input array, a plan of the
 * wrong kind) end the program through vrek_die, which exits with status 2. */
#ifndef VREK_H
#define VREK_H

/* Library version.  The build reads these lines: they are the one place the
 * version is set (CMake project, vrek_version, packages). */
#define VREK_VERSION_MAJOR 1
#define VREK_VERSION_MINOR 0
#define VREK_VERSION_PATCH 0
#define VREK_VERSION (VREK_VERSION_MAJOR * 10000 + VREK_VERSION_MINOR * 100 + VREK_VERSION_PATCH)

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#define VREK_NORETURN [[noreturn]]
#else
#define VREK_NORETURN _Noreturn
#endif

/* Two consecutive doubles, as C99 double complex and std::complex<double>
 * lie in memory. */
typedef struct {
    double re, im;
} vrek_complex;

/* The sign of the exponent: forward is exp(-2 pi i jk/n). */
#define VREK_FORWARD (-1)
#define VREK_BACKWARD (1)

/* Plan flags, combined by bitwise OR.  Unknown bits are ignored. */
#define VREK_ESTIMATE 0        /* choose by a cost model, run nothing */
#define VREK_MEASURE 1         /* time candidate plans, keep the fastest; may write
                                  into the arrays given to a _specific creation */
#define VREK_OUT_OF_PLACE 0
#define VREK_IN_PLACE 8        /* the output is the input; pass a null output */
#define VREK_USE_WISDOM 16     /* consult wisdom; MEASURE planning also records it */
#define VREK_FLAG_128 128      /* thread-safe execution: no mutable scratch in the
                                  plan, so several threads may run it at once */
#define VREK_THREADSAFE VREK_FLAG_128
#define VREK_FORCE_BUFFERED 256 /* nd plans copy every non-contiguous line to a buffer */
#define VREK_NO_BATCHING 512   /* batches run one transform at a time */

/* Shortest interval, in seconds, worth timing with the library clock: time
 * repeated calls for at least this long to measure a transform's speed. */
#define VREK_TIME_MIN (1.0e-2)

/* A one-dimensional plan points to a record that starts with these four
 * ints; the library's private state follows them. */
typedef struct vrek_plan_struct {
    int n;
    int refcount;
    int dir;
    int flags;
} *vrek_plan;

typedef struct vreknd_plan_struct *vreknd_plan;

/* Called, when set, with every one-dimensional plan the planner builds,
 * fully executable, before it is used or timed.  The hook may execute the
 * plan and allocate through the library; it must not create plans.  Null
 * at start; set it while no other thread is planning. */
extern void (*vrek_plan_hook)(vrek_plan plan);

/* A plan for one-dimensional complex transforms of length n >= 1 (any n)
 * in direction dir (VREK_FORWARD or VREK_BACKWARD) with the given flags.
 * The plan runs on any arrays, strides and batch sizes.  MEASURE planning
 * times candidates on arrays of its own.  Returns null for n < 1 or
 * another dir; free the plan with vrek_destroy_plan. */
vrek_plan vrek_create_plan(int n, int dir, int flags);

/* The same, planned for the caller's arrays: with VREK_MEASURE the
 * candidates are timed on in (stride istride) and out (stride ostride),
 * whose contents are then lost, so fill them after planning.  in and out must
 * hold n elements at their strides; out is null for an in-place plan.
 * With VREK_ESTIMATE, or a plan found in wisdom, the arrays are not
 * touched.  The plan still runs on any other arrays and strides.  Returns
 * null as vrek_create_plan does. */
vrek_plan vrek_create_plan_specific(int n, int dir, int flags,
                                    vrek_complex *in, int istride,
                                    vrek_complex *out, int ostride);

/* Frees a plan of vrek_create_plan(_specific).  A null plan is ignored. */
void vrek_destroy_plan(vrek_plan plan);

/* Runs howmany transforms: element j of transform t is read from
 * in[t*idist + j*istride] and written to out[t*odist + j*ostride] (counted
 * in vrek_complex elements).  In place when the plan has VREK_IN_PLACE, when
 * out is null, or when out, ostride, odist equal in, istride, idist; then
 * the results replace the input.  Out of place, in is not written and
 * nothing outside the output pattern is.  howmany < 1 does nothing.  Ends
 * the program (vrek_die) on a null plan, a plan that is not a complex one,
 * or a null in. */
void vrek(vrek_plan plan, int howmany,
          vrek_complex *in, int istride, int idist,
          vrek_complex *out, int ostride, int odist);

/* One transform with unit strides: vrek(plan, 1, in, 1, n, out, 1, n). */
void vrek_one(vrek_plan plan, vrek_complex *in, vrek_complex *out);

/* Prints a short description of the plan on standard output: algorithm,
 * factors, buffering.  Also accepts a real one-dimensional plan
 * (rvrek_plan); a null plan prints "(null plan)". */
void vrek_print_plan(vrek_plan plan);

/* A plan for multi-dimensional complex transforms of a row-major array of
 * n[0] x n[1] x ... x n[rank-1] elements (the last index varies fastest),
 * 1 <= rank <= 20, every n[k] >= 1.  The n array is copied.  Returns null
 * for a bad rank, length or dir, or an array too large to address in 64
 * bits; free the plan with vreknd_destroy_plan. */
vreknd_plan vreknd_create_plan(int rank, const int *n, int dir, int flags);
/* vreknd_create_plan of rank 2 (nx rows of ny) and rank 3. */
vreknd_plan vrek2d_create_plan(int nx, int ny, int dir, int flags);
vreknd_plan vrek3d_create_plan(int nx, int ny, int nz, int dir, int flags);

/* The same, planned for the caller's arrays.  With VREK_MEASURE and unit
 * strides, the plan along the last dimension is timed on the first row of
 * in and out, which are overwritten; fill the arrays after planning.  out
 * is null for an in-place plan.  Returns null as vreknd_create_plan does. */
vreknd_plan vreknd_create_plan_specific(int rank, const int *n, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);
vreknd_plan vrek2d_create_plan_specific(int nx, int ny, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);
vreknd_plan vrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);

/* Frees a multi-dimensional plan.  A null plan is ignored. */
void vreknd_destroy_plan(vreknd_plan plan);

/* Runs howmany multi-dimensional transforms.  Element (i0, ..., i[r-1]) of
 * transform t lies at in[t*idist + k*istride] with k the row-major flat
 * index; the same for out.  In place under the rules of vrek().  howmany < 1
 * does nothing; a null plan or a null in ends the program (vrek_die). */
void vreknd(vreknd_plan plan, int howmany,
            vrek_complex *in, int istride, int idist,
            vrek_complex *out, int ostride, int odist);

/* One transform of contiguous arrays. */
void vreknd_one(vreknd_plan plan, vrek_complex *in, vrek_complex *out);

/* Prints the plan's dimensions, passes and sub-plans on standard output;
 * a null plan prints "(null nd plan)". */
void vreknd_print_plan(vreknd_plan plan);

/* Wisdom: the plans that MEASURE planning with VREK_USE_WISDOM chose, kept
 * in one store for complex and real plans and consulted by every planning
 * with VREK_USE_WISDOM.  Its text starts with a version tag ("vrek-wisdom
 * 1"), holds one line per problem and ends with "end".  Every function here
 * is safe to call from several threads. */

/* The whole store as text, in a deterministic order; never null.  Free the
 * string with vrek_free. */
char *vrek_export_wisdom_to_string(void);
/* Writes the same text to an open stream; a null stream is ignored. */
void vrek_export_wisdom_to_file(FILE *output_file);
/* Adds the entries of a wisdom text to the store, replacing entries for the
 * same problems.  All-or-nothing: the whole text is checked first; returns
 * 0 on success and non-zero, with the store unchanged, for a null string
 * or any malformed, foreign or overlong (over 64 MiB) text. */
int vrek_import_wisdom_from_string(const char *input_string);
/* The same, reading the stream to its end; non-zero also on a read error or
 * a null stream. */
int vrek_import_wisdom_from_file(FILE *input_file);
/* Empties the store and frees its memory. */
void vrek_forget_wisdom(void);

/* Threads: plans created after vrek_set_threads(k) run each call on up to k
 * threads; 0 means one per processor this process may run on (its CPU
 * affinity).  A negative count is refused: non-zero return, nothing changes.
 * The default is 1, which starts no thread.  Results are bit-for-bit the same
 * for every count.  vrek_get_threads returns the count in force.
 *
 * Calls from several threads: creation and destruction of plans, wisdom,
 * the allocator and execution of different plans may run at once.  One plan
 * may be executed by several threads at once only if it was created with
 * VREK_THREADSAFE; any other plan runs one call at a time. */
int vrek_set_threads(int nthreads);
int vrek_get_threads(void);

/* Memory.  The library allocates everything through vrek_malloc, which
 * counts live blocks, live bytes and the peak (thread-safe). */

/* n bytes, 64-byte aligned (blocks of 4 MiB or more on a 2 MiB boundary,
 * with transparent huge pages asked for), uninitialised; never null: when
 * memory is exhausted the program ends through vrek_die.  Canaries before and after
 * the block are checked by vrek_free. */
void *vrek_malloc(size_t n);
/* Frees a block of vrek_malloc; null is ignored.  A block freed twice, a
 * foreign pointer or a damaged canary (a write past either end) ends the
 * program through vrek_die with a message naming the fault. */
void vrek_free(void *p);
/* Returns when no block of vrek_malloc is live; otherwise prints their
 * count and bytes on the error stream and ends the program (vrek_die).
 * Plans, wisdom (until vrek_forget_wisdom) and wisdom strings are blocks. */
void vrek_check_memory_leaks(void);
/* Prints the peak of live bytes since the start, one line on standard
 * output. */
void vrek_print_max_memory_usage(void);

/* A time record: seconds and microseconds, 0 <= tv_usec < 1000000. */
typedef struct {
    int tv_sec;
    int tv_usec;
} vrek_time;

/* Now, from a monotonic clock (not the calendar time). */
vrek_time vrek_gettimeofday_get_time(void);
/* t1 - t2 (later minus earlier), normalised so that 0 <= tv_usec < 1000000. */
vrek_time vrek_gettimeofday_time_diff(vrek_time t1, vrek_time t2);

/* Flushes standard output, writes s (a default message if null) on the
 * error stream and exits with status 2 without running at-exit handlers.
 * The library calls it for every fatal error. */
VREK_NORETURN void vrek_die(const char *s);

/* The version text, e.g. "vrek 1.0.0". */
extern const char vrek_version[];

#ifdef __cplusplus
}
#endif

#endif
