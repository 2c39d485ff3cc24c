// The record behind a complex vrek_plan: the public four ints, then the
// shared engine and, unless the plan is thread-safe, its own scratch.
#pragma once

#include <cstddef>

#include "engine.h"
#include "plan_record.h"

namespace vrk::cx {

struct ComplexPlan : PlanRecordBase {
    Engine* engine;      // holds one reference
    void* scratch;       // owned; null for thread-safe plans
    std::size_t scratch_bytes;
    int lanes;           // transforms per batched block; 1: one at a time
};

// Transforms of a batch vectorised together; 1 without batching.
int batch_lanes(const Engine& e, int flags);

// Bytes of scratch one call needs (howmany > 1 when batches may be used).
std::size_t call_scratch_bytes(const Engine& e, int lanes, bool batched);

// A record for e (taking over one reference of it) with the caller's flags.
ComplexPlan* make_plan_record(Engine* e, int flags);
void destroy_plan_record(ComplexPlan* p);

// The complex record behind a handle; ends the program on a null handle
// or a handle of another kind.
ComplexPlan* complex_plan_of(vrek_plan plan);

// One-paragraph description of a recipe, e.g. "Stockham 1024 = 16 x 16 x 4".
String describe_recipe(const Recipe& r);

}  // namespace vrk::cx
