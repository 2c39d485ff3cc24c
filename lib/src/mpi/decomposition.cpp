// Grid choice and the boxes of each distribution.
#include "mpi/decomposition.h"

#include <cstdio>
#include <cstdlib>

namespace vrk::mpi {

namespace {

// Arranges the processes in a p0 x p1 grid and computes the index ranges each one holds in stages
// A, B and C. For rank 3, choose_grid scores each factorisation of nprocs with imbalance, whose
// rounded-up quotients equal the largest block split() hands out, so the scores match the boxes
// stage_box builds. grid_from_environment tells by its result whether an override was taken, and
// leaves g untouched otherwise.
i64 ceil_div(i64 a, i64 b) { return (a + b - 1) / b; }

// Largest box any process holds, over the distributions the grid uses,
// relative to an even share.
double imbalance(const i64 n[3], Grid g) {
    const double share = static_cast<double>(n[0] * n[1] * n[2]) / (g.p0 * g.p1);
    const i64 a = ceil_div(n[0], g.p0) * ceil_div(n[1], g.p1) * n[2];
    const i64 b = ceil_div(n[0], g.p0) * n[1] * ceil_div(n[2], g.p1);
    const i64 c = n[0] * ceil_div(n[1], g.p0) * ceil_div(n[2], g.p1);
    i64 worst = a;
    // B is used only when p1 > 1 and C only when p0 > 1, so slabs are not charged for a box they
    // never store.
    if (g.p1 > 1 && b > worst) worst = b;
    if (g.p0 > 1 && c > worst) worst = c;
    return static_cast<double>(worst) / share;
}

}  // namespace

Grid choose_grid(int rank, const i64 n[3], int nprocs) {
    // Internal dimension 0 of a rank 2 array has extent 1, so splitting it over p0 would leave
    // processes empty.
    if (rank == 2) return Grid{1, nprocs};
    Grid best{nprocs, 1};
    double best_score = imbalance(n, best);
    for (int p0 = nprocs - 1; p0 >= 1; --p0) {
        if (nprocs % p0) continue;
        const Grid g{p0, nprocs / p0};
        const double exchanges = (g.p0 > 1 && g.p1 > 1) ? 1.5 : 1.0;
        const double score = imbalance(n, g) * exchanges;
        // For 4x4x4 over 16 processes, 16x1 scores 4, 8x2 scores 2 * 1.5 = 3 and 4x4 wins with 1 *
        // 1.5. The 0.999 margin keeps the earlier candidate, first of all nprocs x 1, on a tie or
        // rounding noise.
        if (score < best_score * 0.999) {
            best = g;
            best_score = score;
        }
    }
    return best;
}

bool grid_from_environment(int rank, int nprocs, Grid& g) {
    const char* s = std::getenv("VREK_MPI_GRID");
    int p0 = 0, p1 = 0;
    if (!s || std::sscanf(s, "%dx%d", &p0, &p1) != 2 || p0 < 1 || p1 < 1 || p0 * p1 != nprocs) return false;
    if (rank == 2 && p0 != 1) return false;
    g = Grid{p0, p1};
    return true;
}

Box stage_box(Stage s, const i64 n[3], Grid g, int c0, int c1) {
    Box b;
    for (int d = 0; d < 3; ++d) {
        b.lo[d] = 0;
        b.hi[d] = n[d];
    }
    switch (s) {
        case Stage::A:
            split(n[0], g.p0, c0, b.lo[0], b.hi[0]);
            split(n[1], g.p1, c1, b.lo[1], b.hi[1]);
            break;
        case Stage::B:
            split(n[0], g.p0, c0, b.lo[0], b.hi[0]);
            split(n[2], g.p1, c1, b.lo[2], b.hi[2]);
            break;
        case Stage::C:
            split(n[1], g.p0, c0, b.lo[1], b.hi[1]);
            split(n[2], g.p1, c1, b.lo[2], b.hi[2]);
            break;
    }
    return b;
}

}  // namespace vrk::mpi
