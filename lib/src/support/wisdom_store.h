// One store of wisdom for complex and real plans: for each problem that
// MEASURE planning solved, the recipe text of the plan it chose.
#pragma once

#include <string_view>

#include "memory.h"
#include "recipe.h"

namespace vrk::wisdom {

struct Key {
    char kind[8];  // lower-case letters and digits, NUL terminated: "cplx", "real", ...
    int n;
    int dir;
    int flags;  // only the flag bits that change which plan is best
};

Key make_key(const char* kind, int n, int dir, int flags);

// Semantic check of a recipe for a key of one kind (does it solve that n?).
// Import refuses an entry whose kind has a validator that returns false;
// entries of kinds without a validator are checked for syntax only, and the
// planner that reads them checks them again before use.  Each planner
// registers its kind from a static initializer in the file that defines its
// plan-creation entry, so any program that can create such plans has it.
// The registry is a fixed table that needs no allocation.
using Validator = bool (*)(const Key& key, const Recipe& recipe);
void register_validator(const char* kind, Validator v);

// True, with the recipe text copied out, when the store holds the key.
bool lookup(const Key& key, String& recipe_text);

// Adds or replaces the entry for key.
void record(const Key& key, std::string_view recipe_text);

// Deterministic text of the whole store (sorted by key), with a version tag.
String export_text();

// All-or-nothing: parses and checks the whole text first; returns false and
// leaves the store unchanged on any malformed input.
bool import_text(std::string_view text);

// Longest wisdom text that import accepts, in bytes.
constexpr std::size_t kMaxWisdomTextBytes = std::size_t{64} << 20;

// Frees every entry and the store's own tables.
void forget();

}  // namespace vrk::wisdom
