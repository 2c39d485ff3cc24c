// The wisdom store and its text form.
//
//   vrek-wisdom 1
//   <kind> <n> <dir> <flags> <recipe>     one line per entry, sorted by key
//   end
//
// Import reads untrusted bytes: it checks the whole text against fixed
// bounds before it touches the store, so a bad text changes nothing.
#include "wisdom_store.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "name_table.h"

namespace vrk::wisdom {

namespace {

constexpr std::size_t kKindCapacity = sizeof(Key{}.kind);
constexpr int kValidatorSlots = 8;
constexpr std::size_t kMaxEntries = 1000000;
constexpr std::size_t kMaxLineLength = kMaxRecipeTextLength + 128;
constexpr std::string_view kTagName = "vrek-wisdom";
constexpr std::string_view kTagVersion = "1";
constexpr std::string_view kEndLine = "end";

NameTable<Validator, kValidatorSlots, kKindCapacity> validators;

struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
        int c = std::strncmp(a.kind, b.kind, kKindCapacity);
        if (c != 0) return c < 0;
        if (a.n != b.n) return a.n < b.n;
        if (a.dir != b.dir) return a.dir < b.dir;
        return a.flags < b.flags;
    }
};

using Map = std::map<Key, String, KeyLess, Allocator<std::pair<const Key, String>>>;

// Created on the first entry and destroyed by forget(), so an empty store
// holds no block at all.
Map* store = nullptr;
std::mutex store_mutex;

bool valid_kind(std::string_view kind) {
    if (kind.empty() || kind.size() >= kKindCapacity) return false;
    for (char c : kind)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string_view kind_of(const Key& key) {
    std::size_t len = 0;
    while (len < kKindCapacity && key.kind[len] != '\0') ++len;
    return {key.kind, len};
}

// Key fields and recipe, the checks shared by import and record.
bool valid_entry(const Key& key, std::string_view recipe_text) {
    if (!valid_kind(kind_of(key)) || key.n < 1 || (key.dir != -1 && key.dir != 1) || key.flags < 0)
        return false;
    Recipe recipe;
    if (!recipe_from_text(recipe_text, recipe)) return false;
    Validator check = validators.find(kind_of(key));
    return !check || check(key, recipe);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool parse_int(std::string_view s, int& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size() || s.size() > 12) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Splits a line at runs of blanks; false when it has more than max_fields fields.
template <std::size_t max_fields>
bool split_fields(std::string_view line, std::string_view (&fields)[max_fields], std::size_t& count) {
    count = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) return true;
        if (count == max_fields) return false;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        fields[count++] = line.substr(start, i - start);
    }
}

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // Next line that is not blank, with its blanks trimmed; false at the end
    // of the text or on an overlong line (then too_long is set).
    bool next(std::string_view& line) {
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view raw = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            if (raw.size() > kMaxLineLength) {
                too_long = true;
                return false;
            }
            std::size_t b = 0, e = raw.size();
            while (b < e && is_blank(raw[b])) ++b;
            while (e > b && is_blank(raw[e - 1])) --e;
            if (b < e) {
                line = raw.substr(b, e - b);
                return true;
            }
        }
        return false;
    }

    bool too_long = false;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct ParsedEntry {
    Key key;
    std::string_view recipe;  // points into the text being imported
};

bool parse_entry(std::string_view line, ParsedEntry& out) {
    std::string_view f[5];
    std::size_t count;
    if (!split_fields(line, f, count) || count != 5 || !valid_kind(f[0])) return false;
    Key key{};
    std::memcpy(key.kind, f[0].data(), f[0].size());
    if (!parse_int(f[1], key.n) || !parse_int(f[2], key.dir) || !parse_int(f[3], key.flags)) return false;
    if (!valid_entry(key, f[4])) return false;
    out.key = key;
    out.recipe = f[4];
    return true;
}

// Checks the whole text; fills entries only with what a complete, valid text holds.
bool parse_text(std::string_view text, Vector<ParsedEntry>& entries) {
    if (text.size() > kMaxWisdomTextBytes) return false;
    LineReader reader(text);
    std::string_view line;
    std::string_view tag[2];
    std::size_t count;
    if (!reader.next(line) || !split_fields(line, tag, count) || count != 2 || tag[0] != kTagName ||
        tag[1] != kTagVersion)
        return false;
    for (;;) {
        if (!reader.next(line)) return false;  // no closing line
        if (line == kEndLine) break;
        ParsedEntry e;
        if (entries.size() >= kMaxEntries || !parse_entry(line, e)) return false;
        entries.push_back(e);
    }
    // Only blank lines may follow the closing line.
    return !reader.next(line) && !reader.too_long;
}

void append_entry(String& out, const Key& key, const String& recipe) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %d %d %d ", key.n, key.dir, key.flags);
    out += kind_of(key);
    out += buf;
    out += recipe;
    out += '\n';
}

}  // namespace

Key make_key(const char* kind, int n, int dir, int flags) {
    if (!kind || !valid_kind(kind)) vrek_die("vrek: invalid wisdom kind\n");
    Key key{};
    std::memcpy(key.kind, kind, std::strlen(kind));
    key.n = n;
    key.dir = dir;
    key.flags = flags;
    return key;
}

void register_validator(const char* kind, Validator v) {
    if (!kind || !valid_kind(kind)) vrek_die("vrek: invalid wisdom kind for a validator\n");
    validators.put(kind, v, "vrek: too many wisdom validators\n");
}

bool lookup(const Key& key, String& recipe_text) {
    std::lock_guard<std::mutex> lock(store_mutex);
    if (!store) return false;
    auto it = store->find(key);
    if (it == store->end()) return false;
    recipe_text.assign(it->second);
    return true;
}

void record(const Key& key, std::string_view recipe_text) {
    // A planner that records what it would refuse to read back is a bug: the
    // exported text would not import.
    if (!valid_entry(key, recipe_text)) vrek_die("vrek: internal error: invalid wisdom entry recorded\n");
    std::lock_guard<std::mutex> lock(store_mutex);
    if (!store) store = make_object<Map>();
    store->insert_or_assign(key, String(recipe_text));
}

String export_text() {
    std::lock_guard<std::mutex> lock(store_mutex);
    String out;
    out += kTagName;
    out += ' ';
    out += kTagVersion;
    out += '\n';
    if (store)
        for (const auto& [key, recipe] : *store) append_entry(out, key, recipe);
    out += kEndLine;
    out += '\n';
    return out;
}

bool import_text(std::string_view text) {
    Vector<ParsedEntry> entries;
    if (!parse_text(text, entries)) return false;
    if (entries.empty()) return true;
    std::lock_guard<std::mutex> lock(store_mutex);
    if (!store) store = make_object<Map>();
    for (const ParsedEntry& e : entries) store->insert_or_assign(e.key, String(e.recipe));
    return true;
}

void forget() {
    std::lock_guard<std::mutex> lock(store_mutex);
    destroy_object(store);
    store = nullptr;
}

}  // namespace vrk::wisdom
