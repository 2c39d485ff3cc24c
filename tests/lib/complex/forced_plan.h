// Plans of an exact recipe, through wisdom, for tests that must reach one
// particular kernel path whatever the planner would choose.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <vrek/vrek.h>

namespace test_plans {

// The recipe line of vrek_print_plan (the whole text when there is none).
inline std::string printed_recipe(vrek_plan p) {
    testing::internal::CaptureStdout();
    vrek_print_plan(p);
    std::string text = testing::internal::GetCapturedStdout();
    std::size_t at = text.find("recipe: ");
    return at == std::string::npos ? text : text.substr(at + 8, text.find('\n', at) - at - 8);
}

// A plan of exactly `recipe`, through wisdom; the wisdom is forgotten again.
inline vrek_plan forced_plan(int n, int dir, int flags, const std::string& recipe) {
    std::string text = "vrek-wisdom 1\ncplx " + std::to_string(n) + " " + std::to_string(dir) + " " +
                       std::to_string(flags & (VREK_IN_PLACE | VREK_NO_BATCHING)) + " " + recipe + "\nend\n";
    EXPECT_EQ(vrek_import_wisdom_from_string(text.c_str()), 0) << text;
    vrek_plan p = vrek_create_plan(n, dir, flags | VREK_USE_WISDOM);
    vrek_forget_wisdom();
    EXPECT_NE(p, nullptr);
    if (p) {
        EXPECT_EQ(printed_recipe(p), recipe);
    }
    return p;
}

}  // namespace test_plans
