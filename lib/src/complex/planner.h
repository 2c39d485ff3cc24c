// Plan creation: wisdom, the cost model or timed candidates, and the hook.
#pragma once

#include <vrek/vrek.h>
#include "recipe.h"

namespace vrk::cx {

// Flag bits that change which plan is best, and so belong to a wisdom key.
constexpr int kWisdomFlagBits = VREK_IN_PLACE | VREK_FLAG_128 | VREK_NO_BATCHING;

// Does r compute a length-n transform at a cost within the bound of
// recipe_cost.h against the planner's own estimate?  Wisdom is used only
// when it does.
bool acceptable_recipe(const Recipe& r, long long n);

// A plan for n and dir, or null.  With MEASURE, candidates are timed on
// in/out with the given strides when in is not null, else on own arrays.
// unit_stride: the caller only runs it on unit strides (see make_plan_record).
vrek_plan create_complex_plan(int n, int dir, int flags, vrek_complex* in, int istride, vrek_complex* out,
                              int ostride, bool unit_stride = false);

// Do a and b run alike: the same engine, batched the same way?
bool same_complex_plan(vrek_plan a, vrek_plan b);

// Records p's recipe as wisdom for its length and direction under flags
// (the plan that composed plans kept, which may not be the one measured).
void remember_complex_plan(vrek_plan p, int flags);

}  // namespace vrk::cx
