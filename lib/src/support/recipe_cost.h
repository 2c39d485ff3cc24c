// What a whole recipe costs: the work of one transform (about flops) and the
// memory its plan holds or needs as scratch (complex values), summed over
// the tree.  Wisdom is untrusted input: each level of a recipe may be sound
// on its own while the tree as a whole makes a tiny plan enormous, so an
// entry is accepted only when its whole cost stays within a small factor of
// what the planner itself would build for the same problem.
//
// A new recipe kind plugs in with one function: register_node_cost("name",
// fn) from a static initializer in the file that builds that kind (next to
// its structural check).  fn receives the node and the totals of its
// children, already computed, and sets the node's total: its own work and
// memory plus whatever it does with its children (a child run twice counts
// twice; memory adds up).  It returns false for a node it cannot cost.  A
// node whose name has no cost function makes the recipe unbounded, so wisdom
// refuses it.
#pragma once

#include <cstddef>

#include "recipe.h"

namespace vrk {

struct RecipeCost {
    double work = 0.0;
    double memory = 0.0;
};

using NodeCost = bool (*)(const Recipe& node, const RecipeCost* children, std::size_t child_count,
                          RecipeCost& total);

// The registry is a fixed table that needs no allocation, so registration
// from other files' static initializers is safe.
void register_node_cost(const char* name, NodeCost cost);

// Nesting beyond this is refused whatever the cost: the planner itself never
// builds trees this deep.
constexpr int kMaxPlanDepth = 8;

// Total cost of r; false when a node has no cost function or refuses, or the
// tree is deeper than kMaxPlanDepth.
bool recipe_total_cost(const Recipe& r, RecipeCost& out);

// How far wisdom may stray from the planner's own plan, in work and in memory
// each; small sizes get a fixed allowance so that any sensible recipe fits.
constexpr double kWisdomCostFactor = 8.0;
constexpr double kWisdomCostFloor = 4096.0;

// True when r can be costed and neither its work nor its memory exceeds
// kWisdomCostFactor times that of `planned` (plus the floor).
bool within_planned_cost(const Recipe& r, const Recipe& planned);

}  // namespace vrk
