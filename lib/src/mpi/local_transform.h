// A transform along a run of consecutive storage dimensions of one
// process's box, through the library's own nd plans: complex both ways,
// or real to complex and back when the run ends with the last dimension.
#pragma once

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "mpi/layout.h"

namespace vrk::mpi {

enum class Op { Complex, R2C, C2R };

struct LocalTransform {
    Op op;
    int first, last;        // storage positions of the run
    i64 outer, inner;       // elements before and after the run
    i64 lead;               // extent at storage position 0 when outside the run, else 1
    i64 block, real_block;  // elements of one run, complex and real side
    vreknd_plan cplan;      // null for a complex run of length-1 dimensions
    rvreknd_plan rplan;
    bool empty;             // this process holds nothing here
};

// L is the complex side; for real ops the real side differs only in the
// extent of dimension 2 (n_real).  Returns false when a plan cannot be made
// or the sizes exceed the int arguments of the local plans.
bool make_transform(LocalTransform& t, Op op, int dir, const Layout& L, i64 n_real, int first, int last, int flags);
void destroy_transform(LocalTransform& t);

// src and dst may be equal for complex runs (then in place); real runs go
// from one buffer to another.
void run_transform(const LocalTransform& t, void* src, void* dst);
// The same for indices [lo, hi) of storage position 0 (0 <= lo <= hi <= lead),
// whose transforms are independent of the others'.
void run_transform_part(const LocalTransform& t, void* src, void* dst, i64 lo, i64 hi);

}  // namespace vrk::mpi
