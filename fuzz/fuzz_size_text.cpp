// The size text of -c and -s: whatever the bytes, the reader either refuses
// them with one of its reasons or returns a size that prints back to a text
// it reads as the same size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "size_record.h"

namespace {

bool known_reason(const char* r) {
    return !std::strcmp(r, "invalid digit") || !std::strcmp(r, "size too large") ||
           !std::strcmp(r, "maximum rank exceeded");
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "size text \"%s\": %s\n", text.c_str(), what);
    std::abort();
}

std::string print_size(const size_spec& s) {
    std::string t = s.is_nd && s.rank == 1 ? "x" : "";
    for (int i = 0; i < s.rank; ++i) {
        if (i) t += 'x';
        t += std::to_string(s.dims[i]);
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Option arguments are C strings cut to 127 characters.
    std::string text(reinterpret_cast<const char*>(data), size < 127 ? size : 127);
    text = text.c_str();

    size_spec s;
    std::memset(&s, 0x5a, sizeof s);
    const char* reason = read_size_text(text.c_str(), &s);
    if (reason) {
        if (!known_reason(reason)) fail("unknown reason", text);
        return 0;
    }
    if (s.rank < 1 || s.rank >= MAX_RANK) fail("rank out of range", text);
    if (s.is_nd != 0 && s.is_nd != 1) fail("is_nd not a truth value", text);
    if (s.rank > 1 && !s.is_nd) fail("a shape not marked multi-dimensional", text);
    for (int i = 0; i < s.rank; ++i)
        if (s.dims[i] < 0) fail("negative length", text);

    const std::string again = print_size(s);
    size_spec t;
    if (read_size_text(again.c_str(), &t)) fail("printed size refused", text);
    if (t.rank != s.rank || t.is_nd != s.is_nd || std::memcmp(t.dims, s.dims, sizeof(int) * s.rank))
        fail("printed size reads differently", text);
    return 0;
}
