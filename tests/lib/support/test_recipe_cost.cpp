// The whole-recipe cost: summed over the tree through each kind's own cost
// function, refused for kinds without one and for deep trees, and the bound
// against a planned recipe.
#include <gtest/gtest.h>

#include <string>

#include "recipe.h"
#include "recipe_cost.h"

namespace {

using vrk::Recipe;
using vrk::RecipeCost;

// "tleaf(n)": n work, n memory.  "ttwice(n, child)": runs its child twice
// and holds n more.
bool leaf_cost(const Recipe& r, const RecipeCost*, std::size_t count, RecipeCost& c) {
    if (r.params.size() != 1 || count != 0) return false;
    c.work = c.memory = static_cast<double>(r.params[0]);
    return true;
}

bool twice_cost(const Recipe& r, const RecipeCost* child, std::size_t count, RecipeCost& c) {
    if (r.params.size() != 1 || count != 1) return false;
    c.work = 2 * child[0].work;
    c.memory = child[0].memory + static_cast<double>(r.params[0]);
    return true;
}

Recipe parsed(const std::string& text) {
    Recipe r;
    EXPECT_TRUE(vrk::recipe_from_text(text, r)) << text;
    return r;
}

std::string nest(int levels, const std::string& leaf) {
    std::string s = leaf;
    for (int k = 0; k < levels; ++k) s = "ttwice(1," + s + ")";
    return s;
}

class RecipeCostTest : public testing::Test {
protected:
    void SetUp() override {
        vrk::register_node_cost("tleaf", leaf_cost);
        vrk::register_node_cost("ttwice", twice_cost);
    }
};

TEST_F(RecipeCostTest, SumsOverTheTree) {
    RecipeCost c;
    ASSERT_TRUE(vrk::recipe_total_cost(parsed(nest(3, "tleaf(100)")), c));
    EXPECT_EQ(c.work, 800);
    EXPECT_EQ(c.memory, 103);
}

TEST_F(RecipeCostTest, RefusesWhatItCannotCost) {
    RecipeCost c;
    EXPECT_FALSE(vrk::recipe_total_cost(parsed("tunknown(5)"), c));
    EXPECT_FALSE(vrk::recipe_total_cost(parsed("ttwice(1,tunknown(5))"), c));
    EXPECT_FALSE(vrk::recipe_total_cost(parsed("tleaf(5,6)"), c));  // the kind's own refusal
    EXPECT_TRUE(vrk::recipe_total_cost(parsed(nest(vrk::kMaxPlanDepth - 1, "tleaf(1)")), c));
    EXPECT_FALSE(vrk::recipe_total_cost(parsed(nest(vrk::kMaxPlanDepth, "tleaf(1)")), c));
}

TEST_F(RecipeCostTest, BoundsWorkAndMemoryAgainstThePlannedRecipe) {
    const Recipe planned = parsed("tleaf(100000)");
    const double f = vrk::kWisdomCostFactor;
    EXPECT_TRUE(vrk::within_planned_cost(parsed("tleaf(100000)"), planned));
    EXPECT_TRUE(vrk::within_planned_cost(parsed("ttwice(1,tleaf(" + std::to_string(int(f * 100000 / 2)) + "))"),
                                         planned));
    // Twice the allowed work, with memory within it.
    EXPECT_FALSE(vrk::within_planned_cost(parsed("ttwice(1,tleaf(" + std::to_string(int(f * 100000)) + "))"),
                                          planned));
    // Memory beyond it, with work within it.
    EXPECT_FALSE(vrk::within_planned_cost(parsed("ttwice(" + std::to_string(int(2 * f * 100000)) + ",tleaf(10))"),
                                          planned));
    // A small problem may take any recipe below the fixed allowance.
    EXPECT_TRUE(vrk::within_planned_cost(parsed(nest(5, "tleaf(64)")), parsed("tleaf(2)")));
}

}  // namespace
