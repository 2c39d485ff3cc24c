// Wisdom refuses a recipe it cannot cost, so every kind the planner builds
// must have a cost, or a MEASURE plan's wisdom would not import again.
#include <gtest/gtest.h>

#include "complex/candidates.h"
#include "recipe_cost.h"

namespace {

TEST(RecipeKinds, EveryCandidateOfThePlannerIsCostedAndWithinItsOwnBound) {
    const long long sizes[] = {1, 2, 16, 48, 64, 1000, 1009, 4096, 65537, 1 << 18, 1 << 20, 3 << 19};
    for (long long n : sizes) {
        for (const vrk::Recipe& r : vrk::cx::candidate_recipes(n, 16)) {
            vrk::RecipeCost cost;
            EXPECT_TRUE(vrk::recipe_total_cost(r, cost)) << vrk::recipe_to_text(r).c_str();
            EXPECT_TRUE(vrk::within_planned_cost(r, vrk::cx::estimate_recipe(n))) << vrk::recipe_to_text(r).c_str();
        }
    }
}

}  // namespace
