#include <cstdio>
#include <cstdlib>

#include "vrek.h"

// Status 2 tells a failed run apart from a usage error (1) and success (0).
extern "C" void vrek_die(const char* s) {
    std::fflush(stdout);
    std::fputs(s ? s : "vrek: fatal error\n", stderr);
    std::fflush(stderr);
    std::exit(2);
}
