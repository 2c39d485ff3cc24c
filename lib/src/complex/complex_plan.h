// The record behind a complex vrek_plan: the public four ints, the codelet
// of a single call, then the shared engine and, unless the plan is
// thread-safe, its own scratch.
#pragma once

#include <cstddef>

#include "engine.h"
#include "plan_record.h"

namespace vrk::cx {

struct ComplexPlan : PlanRecordBase {
    // The engine's whole-transform codelet, here beside the public ints so
    // that a single call of a small plan loads one line and calls it.
    CodeletFn whole;
    Engine* engine;      // holds one reference
    void* scratch;       // owned; null for thread-safe plans
    std::size_t scratch_bytes;
    int lanes;           // transforms per batched block; 1: one at a time
    bool unit_only;      // owned scratch fits unit-stride calls only
};

// Transforms of a batch vectorised together; 1 without batching.
int batch_lanes(const Engine& e, int flags);

// Bytes of scratch one call needs: blocks when it may run batches in blocks
// of lanes, strided when its data must be gathered, apart when its output
// is not its input.
std::size_t call_scratch_bytes(const Engine& e, int lanes, bool blocks, bool strided, bool apart = false);

// Whether a batch runs in blocks of lanes: vector kernels run unit-stride
// transforms well one at a time, and the batched path pays where the data
// must be gathered anyway.
bool runs_in_blocks(int lanes, int howmany, long long is, long long os);

// A record for e (taking over one reference of it) with the caller's flags.
// unit_stride: only ever called with unit strides, so the owned scratch
// needs no gather buffer, nor a block when such batches run one at a time.
ComplexPlan* make_plan_record(Engine* e, int flags, bool unit_stride = false);
void destroy_plan_record(ComplexPlan* p);

[[noreturn]] void die_not_complex_plan(vrek_plan plan);

// The complex record behind a handle; ends the program on a null handle
// or a handle of another kind.  Inline: it leads every call.
inline ComplexPlan* complex_plan_of(vrek_plan plan) {
    if (!plan || record_of(plan)->kind != PlanKind::complex1d) [[unlikely]]
        die_not_complex_plan(plan);
    return static_cast<ComplexPlan*>(record_of(plan));
}

// One-paragraph description of a recipe, e.g. "Stockham 1024 = 16 x 16 x 4".
String describe_recipe(const Recipe& r);

}  // namespace vrk::cx
