// Complex slab transforms (a P x 1 grid) whose processes all share the
// plan's windows, with the exchanges fused into the passes over memory:
//   1. each process transforms its planes (dims 1, 2) one at a time in a
//      cache-sized buffer and streams each row to its block of dim 1, in
//      the window of the process whose lines those are, already in the
//      order pass 2 reads;
//   2. the processes transform the columns of dim 0 of the blocks (one per
//      index of dim 1), each claiming its own blocks first and then any
//      still left in the peers' windows, so that the faster cores take
//      more of them; a block goes to the output of the process whose lines
//      it holds when that process transformed it (transposed output), else
//      back in place with streaming stores, flagged done;
//   3. each process copies its rows out of the blocks flagged done: its
//      rows of every block (natural output, between its blocks and then as
//      the rest are done), or its own blocks that a peer transformed
//      (transposed output).
// When every process's output is a shared buffer (vrek_mpi_malloc), pass 2
// stores each block straight into the outputs it belongs in, and there is
// no pass 3: natural output then moves the array through memory as often
// as transposed output.
// Every read is of long runs; only writes, which streaming stores post
// without waiting, go to scattered places.
#pragma once

#include <mpi.h>

#include <cstdint>

#include <vrek/vrek.h>

#include "memory.h"
#include "mpi/column_board.h"
#include "mpi/layout.h"
#include "mpi/shared_buffers.h"
#include "mpi/shared_work.h"

namespace vrk::mpi {

struct PhaseTimes;

struct SlabWindow {
    bool active = false;
    bool transposed = false;
    MPI_Comm comm = MPI_COMM_NULL;  // not owned: the plan's processes, in grid order
    int me = 0, procs = 1;
    i64 n[3] = {1, 1, 1};
    Vector<i64> planes;  // dim 0 bounds of each process's input slab, procs + 1
    Vector<i64> lines;   // dim 1 bounds of each process's columns, procs + 1
    // Where the n0 x n2 block of each index of dim 1 lies, in the window of
    // the process that transforms it.
    Vector<vrek_complex*> blocks;
    i64 tile_width = 1;            // elements of dim 2 per tile of columns
    vreknd_plan row = nullptr;           // n2
    vreknd_plan plane_column = nullptr;  // n1
    vreknd_plan column = nullptr;        // n0
    vrek_complex* tile = nullptr;
    // The blocks shared out among the processes; those out of which this
    // process has its rows in its output (pulled, for natural output; of
    // its own lines and done by itself, for transposed output), and how
    // many it has still to pull.
    ColumnBoard board;
    Vector<unsigned char> pulled;
    i64 unpulled = 0;
    // Of one execution: whether every process's output is a shared buffer
    // (vrek_mpi_malloc), then written straight by whoever transforms its
    // blocks; where those outputs are, and, for natural output, where each
    // row of dim 0 starts in its owner's.
    bool direct = false;
    PeerBuffers peer_out;
    Vector<vrek_complex*> out_rows;
};

// Collective over comm, whose processes all have windows in w (node_rank:
// the node rank of each).  s.active stays false when a local plan cannot be
// made or a size exceeds the local plans' int arguments; then the plan runs
// its general steps.
void make_slab_window(SlabWindow& s, MPI_Comm comm, const SharedWork& w, const Vector<int>& node_rank,
                      const i64 n[3], int dir, int flags, bool transposed);
void destroy_slab_window(SlabWindow& s);

// Collective.  in holds this process's input slab, out receives its output
// box (the slab again, or the transposed one); they may be the same buffer.
void run_slab_window(SlabWindow& s, const SharedWork& w, const vrek_complex* in, vrek_complex* out,
                     PhaseTimes& times);

}  // namespace vrk::mpi
