/*
 * Exports the version string; VREK_TEXT expands each number macro before # quotes it.
 */
#include <vrek/vrek.h>

#define VREK_TEXT_OF(x) #x
#define VREK_TEXT(x) VREK_TEXT_OF(x)

extern "C" const char vrek_version[] =
    "vrek " VREK_TEXT(VREK_VERSION_MAJOR) "." VREK_TEXT(VREK_VERSION_MINOR) "." VREK_TEXT(VREK_VERSION_PATCH);
