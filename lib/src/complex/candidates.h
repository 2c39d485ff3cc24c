// The planner's vocabulary: recipes for a length, chosen by a cost model
// (ESTIMATE) or offered as candidates to be timed (MEASURE).
#pragma once

#include "memory.h"
#include "recipe.h"

namespace vrk::cx {

// The cheapest recipe for n by the cost model; n >= 1.
Recipe estimate_recipe(long long n);

// Distinct recipes worth timing for n, the estimate first; at most `limit`.
Vector<Recipe> candidate_recipes(long long n, int limit);

// Model cost of a recipe, in arbitrary units (about flops).
double recipe_cost(const Recipe& r);

}  // namespace vrk::cx
