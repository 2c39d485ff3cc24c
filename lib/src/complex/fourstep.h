// Large one-dimensional transforms that do not fit the cache, as
// n = n1 * n2 in two passes over memory ("four-step"):
//   pass 1: the n1 columns x[j1 + n1 j2] (length n2), four at a time
//           (eight where the 512-bit kernels run), transformed,
//           multiplied by w^(j1 k2) and written as rows A[j1 n2 + k2];
//   pass 2: the n2 columns of A (length n1), as many at a time, transformed
//           and written to X[k1 n2 + k2], their place in the result.
// Out of place, A is the output array itself; in place, a work area.  Each
// pass is a loop over independent groups of columns, split among threads.
#pragma once

#include "engine.h"

namespace vrk::cx {

// "fourstep(n, n1, <recipe of n1>, <recipe of n2>)".
bool fourstep_solves(const Recipe& r, long long n);

// Whether the step of n1 x n2 runs on blocks of eight columns (else four):
// where the 512-bit kernels run and both factors are multiples of eight.
bool fourstep_eight_lanes(long long n1, long long n2);

// Whether, out of place on unit strides, it runs a whole column at a time
// (fourstep_columns.h): its sub-transforms then run as single transforms.
bool fourstep_whole_columns(long long n1, long long n2);

// The step of r in direction dir; sub1 and sub2 are the engines of n1 and
// n2 in the same direction.  Its passes run on up to `threads` threads.
Step* make_fourstep_step(const Recipe& r, int dir, const Engine& sub1, const Engine& sub2, int threads);

}  // namespace vrk::cx
