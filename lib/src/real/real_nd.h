// Multi-dimensional real plans: one-dimensional real transforms along the
// last dimension (n_last reals <-> n_last/2 + 1 complex values per row) and
// a complex multi-dimensional transform along the other dimensions, run in
// place on the complex values.
#pragma once

#include "real_plan.h"
#include <vrek/rvrek.h>

constexpr int kMaxRealRank = 20;

struct rvreknd_plan_struct {
    unsigned magic;
    int rank;
    int dims[kMaxRealRank];
    int dir;
    int flags;
    int threads;  // the count in force at creation
    vrk::real::i64 n_last, n_complex, n_other;
    vrk::real::RealPlan* row;  // along the last dimension
    vreknd_plan other;          // along the others, in place; null for rank 1
    // Owned scratch, worker 0's (none for thread-safe plans): a gathered row
    // block of block_lines transforms, and one whole complex array for
    // out-of-place complex-to-real calls, which must leave their input alone.
    // Larger blocks and other workers use per-thread scratch.
    vrek_complex* block;
    vrk::real::i64 block_lines;
    vrek_complex* whole;
};

namespace vrk::real {

constexpr unsigned kNdMagic = 0x52564e44u;

rvreknd_plan_struct& checked_nd(rvreknd_plan plan, const char* caller);

// Row blocks of this many transforms need no allocation while executing.
constexpr i64 kDefaultBlockLines = 16;

void real_to_complex(const rvreknd_plan_struct& p, i64 howmany, double* in, i64 is, i64 id, vrek_complex* out,
                     i64 os, i64 od);
void complex_to_real(const rvreknd_plan_struct& p, i64 howmany, vrek_complex* in, i64 is, i64 id, double* out,
                     i64 os, i64 od);

}  // namespace vrk::real
