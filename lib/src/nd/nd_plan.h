// The record behind a vreknd_plan: one one-dimensional plan per distinct
// length, the order of the axis passes and, for forced buffering without
// VREK_FLAG_128, the scratch its passes gather into.
#pragma once

#include <cstdint>

#include <vrek/vrek.h>

namespace vrk::nd {

constexpr int kMaxRank = 20;

struct NdPass {
    int axis;
    int plan;                 // index into plans
    std::int64_t n;           // dims[axis]
    std::int64_t row_stride;  // elements between neighbours along the axis in a unit-stride array
    std::int64_t group;       // lines per gathered group with the plan's own scratch
};

}  // namespace vrk::nd

struct vreknd_plan_struct {
    int rank;
    int dir;
    int flags;  // as the caller gave them
    int threads;  // the count in force at creation
    std::int64_t dims[vrk::nd::kMaxRank];
    std::int64_t total;  // product of dims

    int nplans;
    vrek_plan plans[vrk::nd::kMaxRank];  // distinct lengths > 1
    int npasses;                          // axes of length > 1, transformed last axis first
    vrk::nd::NdPass passes[vrk::nd::kMaxRank];
    // Two passes out of place: the last (strided) one first, from the input
    // into the output, then the first in place on the output.
    bool strided_first;

    vrek_complex* scratch;  // owned (worker 0's), or null: gathers then use per-thread scratch
    std::int64_t scratch_elems;
};
