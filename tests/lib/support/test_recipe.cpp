// Recipe text: round trips, the limits at their edges, and malformed text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "recipe.h"

namespace {

using vrk::Recipe;

// The string is built from pointer and size, so the comparisons cover every character of the text
// rather than stopping at a terminator.
std::string to_text(const Recipe& r) {
    vrk::String s = vrk::recipe_to_text(r);
    return std::string(s.data(), s.size());
}

Recipe node(const char* name, std::initializer_list<long long> params) {
    Recipe r;
    r.name = name;
    for (long long p : params) r.params.push_back(p);
    return r;
}

// The depth counts nodes, the innermost empty one included: nested(2) gives "d(d())".
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "d(";
    return s + std::string(depth, ')');
}

// The comma goes before every item but the first: items(3) gives "a(7,7,7)".
std::string items(int count) {
    std::string s = "a(";
    for (int i = 0; i < count; ++i) s += i ? ",7" : "7";
    return s + ")";
}

TEST(Recipe, TreeRoundTrips) {
    Recipe inner = node("stockham", {2048, 8, 16, 16});
    inner.children.push_back(node("leaf", {}));
    // The last two parameters are the ends of the signed 32-bit range. The malformed cases further
    // down step one past each of them, with 2147483648 and -2147483649.
    Recipe root = node("bluestein", {1009, 2048, -2147483647 - 1, 2147483647});
    root.children.push_back(inner);
    root.children.push_back(node("rader_2", {0}));

    std::string text = to_text(root);
    EXPECT_EQ(text,
              "bluestein(1009,2048,-2147483648,2147483647,stockham(2048,8,16,16,leaf()),rader_2(0))");

    Recipe back;
    ASSERT_TRUE(vrk::recipe_from_text(text, back));
    EXPECT_EQ(to_text(back), text);
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[0].name, "stockham");
    EXPECT_EQ(back.children[0].params.size(), 4u);
    EXPECT_EQ(back.children[0].children[0].name, "leaf");
    EXPECT_EQ(back.params[2], -2147483648LL);
}

TEST(Recipe, AcceptsTextAtEveryLimit) {
    // The parentheses and the one-letter name take three characters, so kMaxRecipeTextLength - 3
    // zeros make a text of exactly the permitted length. The refusal test uses one zero more.
    const std::string cases[] = {
        "leaf()",
        "a(+5,-0,007)",
        nested(vrk::kMaxRecipeDepth),
        items(vrk::kMaxRecipeItems),
        std::string(vrk::kMaxNameLength, 'n') + "()",
        "a(" + std::string(vrk::kMaxRecipeTextLength - 3, '0') + ")",
    };
    for (const std::string& text : cases) {
        Recipe r;
        EXPECT_TRUE(vrk::recipe_from_text(text, r)) << text.substr(0, 80);
    }
    // Parsing keeps values, not spelling: the plus sign, the sign of zero and the leading zeros
    // are gone when the recipe is written again.
    Recipe r;
    ASSERT_TRUE(vrk::recipe_from_text("a(+5,-0,007)", r));
    EXPECT_EQ(to_text(r), "a(5,0,7)");
}

TEST(Recipe, RefusesMalformedText) {
    using namespace std::string_view_literals;
    // The cases with an embedded null are built from string views, because a plain character
    // pointer would end the string at the null and hide what follows it. nested(100000) is 300000
    // characters long and must be turned down without trouble, not just the depth one past the
    // limit.
    const std::string cases[] = {
        "", "a", "a(", "a(1", "a(1,", "a(,)", "a(1,)", "a(,1)", "a()x", "a())", "a(1)(2)",
        "A()", "1a()", "_a()", "a-b()", "a (1)", "a( 1)", "a(1 )", " a()", "a()\n",
        "a(b(),1)",                                  // integer after a child
        "a(-)", "a(+)", "a(--1)", "a(1-)", "a(0x10)", "a(1.5)",
        "a(2147483648)", "a(-2147483649)", "a(99999999999999999999999999)",
        std::string("a(\0)"sv), std::string("a()\0"sv), std::string("a(1\0)"sv),
        nested(vrk::kMaxRecipeDepth + 1),
        nested(100000),
        items(vrk::kMaxRecipeItems + 1),
        std::string(vrk::kMaxNameLength + 1, 'n') + "()",
        "a(" + std::string(vrk::kMaxRecipeTextLength - 2, '0') + ")",
    };
    for (const std::string& text : cases) {
        Recipe r;
        EXPECT_FALSE(vrk::recipe_from_text(std::string_view(text.data(), text.size()), r))
            << text.substr(0, 80);
    }
}

}  // namespace
