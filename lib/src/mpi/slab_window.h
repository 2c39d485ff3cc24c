// Complex slab transforms (a P x 1 grid) whose processes all share the
// plan's windows, with the exchanges fused into the passes over memory:
//   1. each process transforms its planes (dims 1, 2) one at a time in a
//      cache-sized buffer and streams each row to the window of the process
//      that transforms its column, already in that process's order;
//   2. each process transforms columns of dim 0 through tiles read from
//      the blocks, and streams them to its output (transposed output: its
//      own blocks) or stores them back in place (natural output: its own
//      blocks first, then any still left in the peers' windows, so that
//      the faster cores take more of them);
//   3. natural output: each process pulls its rows out of every block
//      reported done, between its own blocks, while the block is likely
//      still in the caches, and then out of the rest as they are done.
// Every read is of long runs; only writes, which streaming stores post
// without waiting, go to scattered places.
#pragma once

#include <mpi.h>

#include <cstdint>

#include <vrek/vrek.h>

#include "memory.h"
#include "mpi/column_board.h"
#include "mpi/layout.h"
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
    vreknd_plan plane = nullptr;   // n1 x n2
    vreknd_plan column = nullptr;  // n0
    vrek_complex* tile = nullptr;
    // The blocks shared out among the processes; those out of which this
    // process has its rows in its output (pulled, for natural output; of
    // its own lines and done by itself, for transposed output), and how
    // many it has still to pull.
    ColumnBoard board;
    Vector<unsigned char> pulled;
    i64 unpulled = 0;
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
