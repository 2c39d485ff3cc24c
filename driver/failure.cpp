/* The one way a failed check ends the run. */
#include <stdio.h>

#include "driver.h"

void fatal(const char *reason)
{
    fflush(stdout);
    fprintf(stderr, "FATAL ERROR: %s\n", reason);
    vrek_die("failed test.\n");
}
