// Which process holds which box.  Processes form a p0 x p1 grid (rank r has
// coordinates r / p1, r % p1).  The data passes through up to three
// distributions of the internal n0 x n1 x n2 array:
//   A: dim 0 split over p0, dim 1 over p1, dim 2 whole (the input's);
//   B: dim 0 split over p0, dim 1 whole, dim 2 over p1;
//   C: dim 0 whole, dim 1 split over p0, dim 2 over p1.
// p1 == 1 gives slabs (A, then C); p0 == 1 slabs along dim 1 (A, then B);
// both above 1 pencils (A, B, C).
#pragma once

#include "mpi/layout.h"

namespace vrk::mpi {

struct Grid {
    int p0;
    int p1;
};

enum class Stage { A, B, C };

// Rank 2 arrays split along their first dimension (p0 == 1).  For rank 3
// the grid of least load imbalance wins, pencils paying for their second
// exchange; ties go to slabs.
Grid choose_grid(int rank, const i64 n[3], int nprocs);

// VREK_MPI_GRID=p0xp1 in the environment overrides the choice when it
// multiplies to nprocs (for measuring one decomposition against another).
bool grid_from_environment(int rank, int nprocs, Grid& g);

Box stage_box(Stage s, const i64 n[3], Grid g, int c0, int c1);

}  // namespace vrk::mpi
