// Applies a one-dimensional plan along one axis of a strided batch of arrays.
// The lines of a pass are described as a multi-index (LineSet) and go to the
// one-dimensional plan as they lie, many per call (contiguous lines of 8 to
// 16 KB in a pass beyond the cache are copied into it a few at a time
// first), or, for neighbouring columns far apart in memory or served by a
// codelet, through tiles that hold each line contiguously (columns of 256
// points, where the processor has AVX-512, through a kernel that
// transforms them where they lie instead); lines it cannot
// address (strides beyond int), and every strided line under
// kForceBuffered, are gathered a group at a time into aligned scratch and
// scattered back.  The complex and the real multi-dimensional plans are
// both built on this.
#pragma once

#include <cstdint>

#include <vrek/vrek.h>

namespace vrk::nd {

// Enough for a batch index plus every axis of a rank-20 array but one.
constexpr int kMaxLineDims = 24;

struct LineDim {
    std::int64_t count;
    std::int64_t istep;  // in elements, between neighbouring lines in the input
    std::int64_t ostep;  // the same in the output
};

// Line number (i_0, ..., i_{d-1}) starts at sum i_k * istep_k in the input
// and at sum i_k * ostep_k in the output.  No dimensions: a single line.
struct LineSet {
    int ndims = 0;
    LineDim dim[kMaxLineDims];

    // Dimensions of count 1 are dropped; count < 1 is not allowed.
    void add(std::int64_t count, std::int64_t istep, std::int64_t ostep);
    std::int64_t lines() const;
};

// One axis: a plan of length n and the element steps along a line.
struct AxisStep {
    vrek_plan plan;
    std::int64_t n;
    std::int64_t istride;
    std::int64_t ostride;
};

enum AxisOptions : unsigned {
    kForceBuffered = 1u,  // gather every non-contiguous line, never hand it to the plan strided
};

// Lines gathered per group for lines of length n when `lines` lines exist.
std::int64_t group_size(std::int64_t n, std::int64_t lines);

// Scratch elements run_axis needs for groups of `group` lines of length n.
std::int64_t scratch_elems(std::int64_t n, std::int64_t group);

// A plan's own gather buffer, used by worker 0 when it holds
// scratch_elems(n, group) elements; null for none.
struct AxisScratch {
    vrek_complex* p;
    std::int64_t elems;
};

// Transforms every line from in to out, the lines split among up to
// `threads` threads.  in == out with equal steps runs in place; otherwise in
// is only read and out is written only at line elements.  Gathered groups
// hold `group` lines (>= 1); scratch beyond `own` comes from the threads'
// caches.
void run_axis(const AxisStep& axis, const LineSet& lines, vrek_complex* in, vrek_complex* out,
              const AxisScratch& own, std::int64_t group, unsigned options, int threads);

// out[line] = in[line] for every line start: the transform of an array
// whose every dimension has length 1.
void copy_points(const LineSet& lines, const vrek_complex* in, vrek_complex* out);

}  // namespace vrk::nd
