#include <cstdio>
#include <cstdlib>

#include <vrek/vrek.h>

// Status 2 tells a failed run apart from a usage error (1) and success (0).
// A fatal error leaves blocks live on purpose, so the exit skips at-exit work
// (static destructors, a leak sanitizer's report) once every stream is flushed.
extern "C" void vrek_die(const char* s) {
    std::fflush(stdout);
    std::fputs(s ? s : "vrek: fatal error\n", stderr);
    std::fflush(nullptr);
    std::_Exit(2);
}
