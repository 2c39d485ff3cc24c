/* The per-program hooks of rvrek_test. */
#include "driver.h"
#include "test_main.h"

// Names the test program and fills its hooks: no setup or cleanup, options left to the default
// handler.
const char *prog_name = "rvrek";

void test_init(int *argc, char ***argv)
{
    (void)argc;
    (void)argv;
}

int get_option(int argc, char **argv, char *argval, int argval_maxlen)
{
    return default_get_option(argc, argv, argval, argval_maxlen);
}

void test_finish(void)
{
}
