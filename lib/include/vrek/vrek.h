/* vrek: complex discrete Fourier transforms in double precision.
 *
 * A plan of direction dir computes X[j] = sum_k x[k] exp(dir 2 pi i j k / n),
 * unnormalised, along every dimension of a row-major array.  Element j of
 * transform t of a batch lies at t*dist + j*stride, counted in elements.
 * Usable from C11 and C++. */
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

typedef struct {
    double re, im;
} vrek_complex;

#define VREK_FORWARD (-1)
#define VREK_BACKWARD (1)

/* Plan flags, combined by bitwise OR.  Unknown bits are ignored. */
#define VREK_ESTIMATE 0        /* choose by a cost model, run nothing */
#define VREK_MEASURE 1         /* time candidate plans, keep the fastest */
#define VREK_OUT_OF_PLACE 0
#define VREK_IN_PLACE 8        /* the output argument of a call is null */
#define VREK_USE_WISDOM 16     /* consult and record wisdom */
#define VREK_FLAG_128 128      /* thread-safe execution: no mutable scratch in the plan */
#define VREK_THREADSAFE VREK_FLAG_128
#define VREK_FORCE_BUFFERED 256 /* nd plans copy every non-contiguous line to a buffer */
#define VREK_NO_BATCHING 512   /* batches run one transform at a time */

/* Shortest interval, in seconds, that the planner trusts its clock for. */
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
 * plan and allocate through the library; it must not create plans. */
extern void (*vrek_plan_hook)(vrek_plan plan);

vrek_plan vrek_create_plan(int n, int dir, int flags);
vrek_plan vrek_create_plan_specific(int n, int dir, int flags,
                                    vrek_complex *in, int istride,
                                    vrek_complex *out, int ostride);
void vrek_destroy_plan(vrek_plan plan);
void vrek(vrek_plan plan, int howmany,
          vrek_complex *in, int istride, int idist,
          vrek_complex *out, int ostride, int odist);
void vrek_one(vrek_plan plan, vrek_complex *in, vrek_complex *out);
/* Also accepts a real one-dimensional plan (rvrek_plan). */
void vrek_print_plan(vrek_plan plan);

vreknd_plan vreknd_create_plan(int rank, const int *n, int dir, int flags);
vreknd_plan vrek2d_create_plan(int nx, int ny, int dir, int flags);
vreknd_plan vrek3d_create_plan(int nx, int ny, int nz, int dir, int flags);
vreknd_plan vreknd_create_plan_specific(int rank, const int *n, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);
vreknd_plan vrek2d_create_plan_specific(int nx, int ny, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);
vreknd_plan vrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags,
                                        vrek_complex *in, int istride,
                                        vrek_complex *out, int ostride);
void vreknd_destroy_plan(vreknd_plan plan);
void vreknd(vreknd_plan plan, int howmany,
            vrek_complex *in, int istride, int idist,
            vrek_complex *out, int ostride, int odist);
void vreknd_one(vreknd_plan plan, vrek_complex *in, vrek_complex *out);
void vreknd_print_plan(vreknd_plan plan);

/* Wisdom: what MEASURE planning learnt, as text.  Import is all-or-nothing
 * and returns 0 on success, non-zero (store unchanged) on malformed input. */
char *vrek_export_wisdom_to_string(void); /* free with vrek_free */
void vrek_export_wisdom_to_file(FILE *output_file);
int vrek_import_wisdom_from_string(const char *input_string);
int vrek_import_wisdom_from_file(FILE *input_file);
void vrek_forget_wisdom(void);

/* Threads: plans created after vrek_set_threads(k) run each call on up to k
 * threads; 0 means one per processor this process may run on (its CPU
 * affinity).  A negative count is refused: non-zero return, nothing changes.
 * The default is 1, which starts no thread.  Results are bit-for-bit the same
 * for every count.  vrek_get_threads returns the count in force. */
int vrek_set_threads(int nthreads);
int vrek_get_threads(void);

/* Memory: 64-byte aligned, never null (exhaustion ends the program). */
void *vrek_malloc(size_t n);
void vrek_free(void *p);
void vrek_check_memory_leaks(void);
void vrek_print_max_memory_usage(void);

typedef struct {
    int tv_sec;
    int tv_usec;
} vrek_time;

vrek_time vrek_gettimeofday_get_time(void);
vrek_time vrek_gettimeofday_time_diff(vrek_time t1, vrek_time t2);

/* Flushes standard output, writes s on the error stream, exits with status 2. */
VREK_NORETURN void vrek_die(const char *s);

extern const char vrek_version[];

#ifdef __cplusplus
}
#endif

#endif
