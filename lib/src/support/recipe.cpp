// Text form of plan recipes.  The parser reads untrusted bytes (wisdom
// files), so every limit is checked before the work it bounds: the length
// before parsing, the depth before recursing, the item count before adding.
#include "recipe.h"

#include <climits>
#include <cstdio>

namespace vrk {

namespace {

// Appends to out, so the recursion builds one string. Params go before children, the only order
// the parser accepts. No limit is checked here: a recipe past the parser's limits still gets a
// text, which recipe_from_text refuses.
void write_node(const Recipe& r, String& out) {
    out += r.name;
    out += '(';
    // Shared by both loops, so that a comma also parts the last param from the first child.
    bool first = true;
    for (long long p : r.params) {
        if (!first) out += ',';
        first = false;
        // The longest long long takes 20 characters with its sign, plus the terminator.
        char buf[24];
        std::snprintf(buf, sizeof buf, "%lld", p);
        out += buf;
    }
    for (const Recipe& child : r.children) {
        if (!first) out += ',';
        first = false;
        write_node(child, out);
    }
    out += ')';
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent without backtracking: each method moves pos_ past what it accepts, and after a
// false neither pos_ nor the output is restored, so callers must give up at once.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The root is depth 1; the position test refuses trailing text, as in "a()b".
    bool parse(Recipe& out) { return node(out, 1) && pos_ == text_.size(); }

private:
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    bool name(String& out) {
        std::size_t start = pos_;
        if (pos_ >= text_.size() || !is_lower(text_[pos_])) return false;
        ++pos_;
        while (pos_ < text_.size() && (is_lower(text_[pos_]) || is_digit(text_[pos_]) || text_[pos_] == '_'))
            ++pos_;
        if (pos_ - start > static_cast<std::size_t>(kMaxNameLength)) return false;
        out.assign(text_.data() + start, pos_ - start);
        return true;
    }

    // Takes a plus sign and leading zeros, so "+007" reads as 7 and is written back as "7".
    bool integer(long long& out) {
        bool negative = false;
        if (at('-') || at('+')) negative = text_[pos_++] == '-';
        if (pos_ >= text_.size() || !is_digit(text_[pos_])) return false;
        // Leading zeros cannot grow the value, so the cap keeps it from overflowing.
        const long long cap = static_cast<long long>(INT_MAX) + 1;
        long long v = 0;
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            v = v * 10 + (text_[pos_++] - '0');
            // Tested after each digit, so v * 10 stays far inside long long. The cap is INT_MAX +
            // 1 to let -2147483648 through; the unsigned 2147483648 falls to the range test below.
            if (v > cap) return false;
        }
        if (negative) v = -v;
        if (v < INT_MIN || v > INT_MAX) return false;
        out = v;
        return true;
    }

    bool node(Recipe& out, int depth) {
        out.params.clear();
        out.children.clear();
        if (!name(out.name) || !at('(')) return false;
        ++pos_;
        // An empty list is accepted only here: after a comma the loop demands an item, so "a(1,)"
        // fails.
        if (at(')')) {
            ++pos_;
            return true;
        }
        int items = 0;
        for (;;) {
            if (++items > kMaxRecipeItems || pos_ >= text_.size()) return false;
            char c = text_[pos_];
            if (is_lower(c)) {
                // A node at depth 16 may still hold integers, but no child.
                if (depth >= kMaxRecipeDepth) return false;
                out.children.emplace_back();
                if (!node(out.children.back(), depth + 1)) return false;
            } else {
                // integers come before every child node
                long long v;
                if (!out.children.empty() || !integer(v)) return false;
                out.params.push_back(v);
            }
            if (at(',')) {
                ++pos_;
            } else if (at(')')) {
                ++pos_;
                return true;
            } else {
                return false;
            }
        }
    }

    // Not owned: the characters must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

String recipe_to_text(const Recipe& r) {
    String out;
    write_node(r, out);
    return out;
}

bool recipe_from_text(std::string_view text, Recipe& out) {
    if (text.size() > static_cast<std::size_t>(kMaxRecipeTextLength)) return false;
    return Parser(text).parse(out);
}

}  // namespace vrk
