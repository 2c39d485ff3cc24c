// The C functions of wisdom: text in and out of the one store.
#include <cstring>

#include <vrek/vrek.h>
#include "wisdom_store.h"

using vrk::String;

// The text is copied into a vrek_malloc block that the caller owns and releases with vrek_free.
extern "C" char* vrek_export_wisdom_to_string(void) {
    String text = vrk::wisdom::export_text();
    char* out = static_cast<char*>(vrek_malloc(text.size() + 1));
    // The extra byte copies the terminating null.
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

extern "C" void vrek_export_wisdom_to_file(FILE* output_file) {
    if (!output_file) return;
    String text = vrk::wisdom::export_text();
    std::fwrite(text.data(), 1, text.size(), output_file);
}

// Returns 0 when the text was accepted, 1 when it is null or refused.
extern "C" int vrek_import_wisdom_from_string(const char* input_string) {
    if (!input_string) return 1;
    // One byte past the bound is enough to refuse an overlong text.
    std::size_t len = strnlen(input_string, vrk::wisdom::kMaxWisdomTextBytes + 1);
    return vrk::wisdom::import_text(std::string_view(input_string, len)) ? 0 : 1;
}

extern "C" int vrek_import_wisdom_from_file(FILE* input_file) {
    if (!input_file) return 1;
    String text;
    char chunk[16384];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, input_file);
        if (got > 0) {
            // Checked before appending, so the collected text never exceeds the bound, however
            // long the file is.
            if (text.size() + got > vrk::wisdom::kMaxWisdomTextBytes) return 1;
            text.append(chunk, got);
        }
        // A short read means end of file or an error; ferror below tells them apart, so a partly
        // read file never reaches the store.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(input_file)) return 1;
    return vrk::wisdom::import_text(text) ? 0 : 1;
}

extern "C" void vrek_forget_wisdom(void) { vrk::wisdom::forget(); }
