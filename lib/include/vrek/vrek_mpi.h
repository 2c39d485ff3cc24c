/* vrek_mpi: multi-dimensional transforms of arrays spread over the processes
 * of an MPI communicator.
 *
 * A plan transforms a global array of rank 2 or 3 (complex, or real to
 * complex and back with n[rank-1]/2 + 1 complex values along the last
 * dimension).  Each process holds one box of the global array: ask
 * vrek_mpi_local_box for it (side 0: input, side 1: output); the process's
 * data is that box's elements, row-major in global dimension order, packed.
 * Creating and destroying a plan are collective over the communicator; a
 * plan is null on every process when any process passed a bad argument or
 * sizes that differ from the others'.  The transforms are unnormalised, with
 * the sign convention of vrek.h.  Usable from C11 and C++. */
#ifndef VREK_MPI_H
#define VREK_MPI_H

#include <stddef.h>

#include <mpi.h>
#include <vrek/vrek.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Plan flag: leave the output in the distribution of the last exchange,
 * which saves one exchange; vrek_mpi_local_box(p, 1, ...) tells what each
 * process then holds.  Other flags (VREK_MEASURE, VREK_USE_WISDOM) pass on
 * to the local transforms. */
#define VREK_MPI_TRANSPOSED_OUT 4096

typedef struct vrek_mpi_plan_struct *vrek_mpi_plan;

/* Complex transform of rank 2 or 3 with direction VREK_FORWARD or
 * VREK_BACKWARD. */
vrek_mpi_plan vrek_mpi_create_plan(MPI_Comm comm, int rank, const int *n, int dir, int flags);
/* Real input (doubles) to complex output. */
vrek_mpi_plan vrek_mpi_create_plan_r2c(MPI_Comm comm, int rank, const int *n, int flags);
/* Complex input to real output; the input is left as it was. */
vrek_mpi_plan vrek_mpi_create_plan_c2r(MPI_Comm comm, int rank, const int *n, int flags);
void vrek_mpi_destroy_plan(vrek_mpi_plan p);

/* The box this process owns on input (side 0) or output (side 1): rank
 * entries each, lo inclusive, hi exclusive, in global indices.  An empty box
 * (lo == hi in some dimension) means the process holds nothing there. */
void vrek_mpi_local_box(vrek_mpi_plan p, int side, long long *lo, long long *hi);
/* Bytes each of the input and the output buffers of this process must hold
 * (the exchanges use them as working space).  May be 0. */
size_t vrek_mpi_local_bytes(vrek_mpi_plan p);
/* Collective.  in == out transforms in place; otherwise in is left as it was.
 * Buffers are vrek_complex or double as the side says. */
void vrek_mpi_execute(vrek_mpi_plan p, void *in, void *out);

/* Collective over comm: a buffer of bytes (each process its own size, 0
 * allowed), aligned to 64 bytes, or null on every process when one of them
 * cannot have it.  The buffers of the processes of one node share one
 * segment of memory.  A complex 3-D plan on slabs within one node whose
 * output buffers all come from one such call stores the results for a
 * peer straight into the peer's buffer rather than leaving them for the
 * peer to copy: natural output then moves the array through memory twice
 * fewer times.  Any buffer works with any plan; these are only faster as
 * output. */
void *vrek_mpi_malloc(MPI_Comm comm, size_t bytes);
/* Collective over the comm of the vrek_mpi_malloc call: every process
 * passes its own buffer.  Null is ignored; a pointer that vrek_mpi_malloc
 * did not return ends the program (vrek_die). */
void vrek_mpi_free(void *buffer);

#ifdef __cplusplus
}
#endif

#endif
