// The factory that maps a radix or an algorithm to its step.  A new radix
// is a butterfly in butterflies.h, listed in kernel_catalog.h and accepted
// by is_kernel_radix(); a new algorithm is one maker here.
#pragma once

#include "engine.h"
#include "kernel_table.h"

namespace vrk::cx {

// Radices with a Stockham kernel: 2, 3, 4, 5, 8, 16, 32, 64 and every odd
// radix up to kMaxOddRadix.
bool is_kernel_radix(long long r);

// The pass of radix `radix` of a length-n transform after the passes whose
// radices multiply to l1.
Step* make_radix_step(int radix, long long n, long long l1, int dir, const RootTable& roots);

// Lengths with a codelet, a whole transform in one straight-line call.
bool is_codelet_length(long long n);

// Where n runs as quarters of two codelet passes (two_pass.h): the radix
// of the last pass, 4; else 0.
long long two_pass_radix(long long n);
// Where n also runs as eighths of two codelet passes: 8; else 0.
long long eighths_radix(long long n);
// True where ESTIMATE takes the eighths before the quarters or Stockham
// passes: where they are faster and the AVX-512 kernels run.
bool eighths_preferred(long long n);
// The sections of twopass recipe r: 8 where it names the eighths, else 4
// (the quarters, whose earlier lines name their first pass instead).
int two_pass_sections(const Recipe& r);
// True where a single transform of the quarters' recipe runs instead as one
// packed body on quads (the AVX-512 kernels).
bool alone_on_quads(long long n);
// The first codelet's length R of a section of twopass recipe r, whose
// length is L = n / two_pass_sections(r) = R * M.
long long two_pass_first_radix(const Recipe& r);

// The whole-transform kernels of recipe r ("codelet", or "twopass" over
// quarters or eighths) for the processor's instruction set.
CodeletKernels whole_kernels(const Recipe& r);
// Its forms for contiguous batches that ask for the next input (kernel_table.h); null for none.
AheadKernels whole_ahead_kernels(const Recipe& r);
// Its loop over contiguous batches, the transform inlined in it; null for none.
BatchKernels whole_batch_kernels(const Recipe& r);

// The whole transform of kernels in direction dir as one step.
Step* make_whole_step(const CodeletKernels& kernels, int dir);

// The transform of recipe r ("bluestein": length n by a cyclic convolution
// of length m >= 2n-1; "rader": prime length p by one of length p-1) in
// direction dir, run by fwd, the forward engine of the convolution length.
// Both directions of r share their tables.
Step* make_bluestein_step(const Recipe& r, int dir, const Engine& fwd);
Step* make_rader_step(const Recipe& r, int dir, const Engine& fwd);

}  // namespace vrk::cx
