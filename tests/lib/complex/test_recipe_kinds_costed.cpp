// Wisdom refuses a recipe it cannot cost, so every kind the planner builds
// must have a cost, or a MEASURE plan's wisdom would not import again.  The
// estimate leads the candidates, so that MEASURE always has it to keep.
#include <gtest/gtest.h>

#include "complex/candidates.h"
#include "recipe_cost.h"

namespace {

TEST(RecipeKinds, EveryCandidateOfThePlannerIsCostedAndWithinItsOwnBound) {
    const long long sizes[] = {1, 2, 16, 48, 64, 100, 256, 1000, 1009, 4096, 65537, 1 << 18, 1 << 20, 3 << 19};
    for (long long n : sizes) {
        const vrk::Vector<vrk::Recipe> candidates = vrk::cx::candidate_recipes(n, 16);
        ASSERT_FALSE(candidates.empty()) << n;
        EXPECT_EQ(vrk::recipe_to_text(candidates[0]), vrk::recipe_to_text(vrk::cx::estimate_recipe(n))) << n;
        for (const vrk::Recipe& r : candidates) {
            vrk::RecipeCost cost;
            EXPECT_TRUE(vrk::recipe_total_cost(r, cost)) << vrk::recipe_to_text(r).c_str();
            EXPECT_TRUE(vrk::within_planned_cost(r, vrk::cx::estimate_recipe(n))) << vrk::recipe_to_text(r).c_str();
        }
    }
}

// The model puts codelets at half a Stockham chain; a bound on the
// candidates' model cost that is too tight leaves a codelet estimate
// nothing to be timed against, and MEASURE then misses faster chains.
TEST(RecipeKinds, EstimatesOfEveryKindLeaveAlternativesToTime) {
    for (long long n : {64LL, 256LL, 1000LL, 1024LL, 4096LL, 1LL << 20})
        EXPECT_GT(vrk::cx::candidate_recipes(n, 8).size(), 1u) << n;
}

}  // namespace
