// A plan's plain description: a small tree of named nodes with integer
// parameters and sub-plans, e.g. "stockham(1024,4,4,8,8)" or
// "bluestein(1009,2048,stockham(2048,8,16,16))".  Planners build it, the
// executable steps are made from it, vrek_print_plan shows it and wisdom
// stores its text, so the three never drift apart.
#pragma once

#include <string_view>

#include "memory.h"

namespace vrk {

struct Recipe {
    String name;              // [a-z][a-z0-9_]*, at most kMaxNameLength characters
    Vector<long long> params;  // integers, each within the range of int
    Vector<Recipe> children;   // sub-plans, after the params in the text
};

constexpr int kMaxRecipeDepth = 16;
constexpr int kMaxRecipeItems = 64;        // params + children of one node
constexpr int kMaxRecipeTextLength = 4096;
constexpr int kMaxNameLength = 31;

// Text form: name(p1,p2,...,child1,child2,...); a node without items is "name()".
String recipe_to_text(const Recipe& r);

// Parses the whole of text (no leading or trailing characters); false on any
// syntax error or exceeded limit, leaving out in an unspecified state.
bool recipe_from_text(std::string_view text, Recipe& out);

}  // namespace vrk
