// The factory that maps a radix or an algorithm to its step.  A new radix
// is a butterfly in butterflies.h, listed in kernel_catalog.h and accepted
// by is_kernel_radix(); a new algorithm is one maker here.
#pragma once

#include "engine.h"

namespace vrk::cx {

// Radices with a Stockham kernel: 2, 3, 4, 5, 8, 16 and every odd radix up
// to kMaxOddRadix.
bool is_kernel_radix(long long r);

// The pass of radix `radix` of a length-n transform after the passes whose
// radices multiply to l1.
Step* make_radix_step(int radix, long long n, long long l1, int dir, const RootTable& roots);

// Length n by a cyclic convolution of length m >= 2n-1 run by the
// length-m engines fwd (direction -1) and bwd (+1).
Step* make_bluestein_step(long long n, int dir, const Engine& fwd, const Engine& bwd);

// Prime length p by Rader's cyclic convolution of length p-1 run by the
// length p-1 engines fwd (direction -1) and bwd (+1).
Step* make_rader_step(long long p, int dir, const Engine& fwd, const Engine& bwd);

}  // namespace vrk::cx
