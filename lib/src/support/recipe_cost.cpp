// The whole-recipe cost and the bound that wisdom import applies with it.
#include "recipe_cost.h"

#include <cstring>

#include <vrek/vrek.h>
#include "name_table.h"

namespace vrk {

namespace {

constexpr int kCostSlots = 16;
NameTable<NodeCost, kCostSlots, kMaxNameLength + 1> node_costs;

bool total(const Recipe& r, int depth, RecipeCost& out) {
    if (depth > kMaxPlanDepth) return false;
    NodeCost cost = node_costs.find(r.name);
    if (!cost) return false;
    // Children are few (the parser bounds a node's items), so their totals
    // fit on the stack.
    RecipeCost children[kMaxRecipeItems];
    if (r.children.size() > static_cast<std::size_t>(kMaxRecipeItems)) return false;
    for (std::size_t i = 0; i < r.children.size(); ++i)
        if (!total(r.children[i], depth + 1, children[i])) return false;
    RecipeCost mine;
    if (!cost(r, children, r.children.size(), mine)) return false;
    if (!(mine.work >= 0.0 && mine.memory >= 0.0)) return false;  // also refuses NaN
    out = mine;
    return true;
}

}  // namespace

void register_node_cost(const char* name, NodeCost cost) {
    if (!name || std::strlen(name) > static_cast<std::size_t>(kMaxNameLength) || !cost)
        vrek_die("vrek: invalid recipe cost registration\n");
    node_costs.put(name, cost, "vrek: too many recipe kinds with a cost\n");
}

bool recipe_total_cost(const Recipe& r, RecipeCost& out) { return total(r, 1, out); }

bool within_planned_cost(const Recipe& r, const Recipe& planned) {
    RecipeCost got, ref;
    if (!recipe_total_cost(r, got) || !recipe_total_cost(planned, ref)) return false;
    return got.work <= kWisdomCostFactor * ref.work + kWisdomCostFloor &&
           got.memory <= kWisdomCostFactor * ref.memory + kWisdomCostFloor;
}

}  // namespace vrk
