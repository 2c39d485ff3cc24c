// Wisdom import of arbitrary bytes.  A refused text leaves the store exactly
// as it was; an accepted one exports, re-imports and re-exports the same
// text; plans built from accepted wisdom compute the transform; nothing
// leaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "reference_dft.h"

namespace {

// What the store holds before every input.
const char kBaseWisdom[] =
    "vrek-wisdom 1\n"
    "cplx 16 -1 0 stockham(16,4,4)\n"
    "cplx 12 1 8 stockham(12,4,3)\n"
    "real 16 -1 0 rhalf(16,2)\n"
    "end\n";

// The flag bits of a complex entry's key that plan creation may carry;
// never MEASURE, which would plan afresh.
constexpr int kComplexKeyFlags = VREK_IN_PLACE | VREK_FLAG_128 | VREK_NO_BATCHING;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wisdom import: %s\n", what);
    std::abort();
}

std::string exported() {
    char* s = vrek_export_wisdom_to_string();
    if (!s) fail("export returned null");
    std::string text(s);
    vrek_free(s);
    return text;
}

struct Entry {
    std::string kind;
    int n, dir, flags;
};

std::vector<Entry> entries_of(const std::string& text) {
    std::vector<Entry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Entry e;
        if (f >> e.kind >> e.n >> e.dir >> e.flags) out.push_back(e);
    }
    return out;
}

// A plan from the store must compute the transform: small lengths are
// checked against the reference, larger ones only run.
void run_complex(const Entry& e) {
    vrek_plan p = vrek_create_plan(e.n, e.dir, (e.flags & kComplexKeyFlags) | VREK_USE_WISDOM);
    if (!p) fail("no plan for a length the store names");
    std::vector<vrek_complex> x(e.n), y(e.n);
    std::vector<fuzzref::LComplex> ref(e.n);
    for (int k = 0; k < e.n; ++k) {
        x[k] = {std::sin(0.7 * k + 0.1), std::cos(1.3 * k)};
        ref[k] = {x[k].re, x[k].im};
    }
    const bool in_place = (e.flags & VREK_IN_PLACE) != 0;
    vrek(p, 1, x.data(), 1, e.n, in_place ? nullptr : y.data(), 1, e.n);
    const vrek_complex* got = in_place ? x.data() : y.data();
    if (e.n <= 512) {
        fuzzref::dft_nd(ref, {e.n}, e.dir);
        fuzzref::ErrorCheck err;
        for (int j = 0; j < e.n; ++j) {
            err.add(got[j].re, ref[j].re);
            err.add(got[j].im, ref[j].im);
        }
        err.expect_close("plan from imported wisdom");
    }
    vrek_destroy_plan(p);
}

void run_real(const Entry& e) {
    rvrek_plan p = rvrek_create_plan(e.n, e.dir, (e.flags & VREK_NO_BATCHING) | VREK_USE_WISDOM);
    if (!p) fail("no real plan for a length the store names");
    std::vector<double> x(e.n, 0.5), y(e.n);
    rvrek(p, 1, x.data(), 1, e.n, y.data(), 1, e.n);
    rvrek_destroy_plan(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vrek_forget_wisdom();
    if (vrek_import_wisdom_from_string(kBaseWisdom)) fail("base wisdom refused");
    const std::string before = exported();

    const std::string text(reinterpret_cast<const char*>(data), size);
    if (vrek_import_wisdom_from_string(text.c_str())) {
        if (exported() != before) fail("a refused import changed the store");
    } else {
        const std::string first = exported();
        vrek_forget_wisdom();
        if (vrek_import_wisdom_from_string(first.c_str())) fail("exported wisdom does not import");
        if (exported() != first) fail("re-export differs");

        // A few of the entries, bounded so that one input stays quick.
        int built = 0;
        for (const Entry& e : entries_of(first)) {
            if (e.n > 1 << 16 || built == 6) continue;
            ++built;
            if (e.kind == "cplx")
                run_complex(e);
            else if (e.kind == "real")
                run_real(e);
        }
    }
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
    return 0;
}
