#include <vrek/vrek.h>

extern "C" const char vrek_version[] = "vrek 1.0.0";
