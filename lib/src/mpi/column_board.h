// Shared counters with which the processes of a fused slab transform share
// out its column blocks (each n0 x n2 block lies in the window of the
// process whose lines it holds, but any process may transform it there)
// and report each one done.  The cores of one node do not run at one
// speed, so each process takes its own blocks first and then helps the
// others with theirs, rather than the fastest waiting for the slowest.
#pragma once

#include <mpi.h>

#include <cstdint>

#include "memory.h"
#include "mpi/layout.h"
#include "mpi/shared_work.h"

namespace vrk::mpi {

struct ColumnBoard {
    SharedWindow window;
    int me = 0, procs = 1;
    Vector<i64> first;              // first block of each process, procs + 1
    Vector<int> owner;              // of each block
    Vector<std::int64_t*> claimed;  // of each process: how many of its blocks are taken
    Vector<std::int64_t*> done;     // of each process: a flag for each of its blocks
    int cursor = 0;                 // processes, from this one on, whose blocks are all taken
};

// Collective over comm, all on one node; first[q] .. first[q + 1] are the
// blocks of process q.  False, on every process, when the window cannot
// be had.
bool open_column_board(ColumnBoard& b, MPI_Comm comm, const Vector<i64>& first);
void close_column_board(ColumnBoard& b);

// This process's counters back to nothing claimed, nothing done: before
// the synchronisation after which the blocks are claimed.
void clear_board(ColumnBoard& b);

// The next block to transform, or -1 when all are taken.
i64 claim_block(ColumnBoard& b);
void mark_done(const ColumnBoard& b, i64 block);
bool is_done(const ColumnBoard& b, i64 block);

// Lets other processes run while this one waits (an oversubscribed node).
void pause_waiting(int& spins);

}  // namespace vrk::mpi
