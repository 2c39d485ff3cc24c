/* The run sequence shared by both test programs. */
#include <stdlib.h>
#include <time.h>

#include "driver.h"
#include "test_main.h"

// Runs each option as soon as it is read, so a setting affects only later options; wisdom is saved
// before it is forgotten, and forgotten before the final leak check.
int main(int argc, char **argv)
{
    char argval[128];

    srand((unsigned)time(NULL));
    test_init(&argc, &argv);

    for (;;) {
        const int c = get_option(argc, argv, argval, (int)sizeof argval);
        if (c == -1)
            break;
        handle_option((char)c, argval);
    }

    if (wisdom_flag & VREK_USE_WISDOM)
        save_wisdom();

    vrek_forget_wisdom();
    vrek_check_memory_leaks();
    if (output_enabled)
        vrek_print_max_memory_usage();
    test_finish();
    return 0;
}
