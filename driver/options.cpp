/* The command line: reading the options, the action of each one, and the
 * usage and version texts. */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "driver.h"
#include "test_main.h"

/* The leading '+' stops at the first operand, as POSIX scanners do, so that
 * nothing after a stray word runs before the usage error. */
static const char OPTION_STRING[] = "+s:c:w:f:p:Pa:r:tvVmehx:N1";

// With output disabled nothing is printed, but a nonzero exit_when_done still ends the program,
// with status 1.
void usage(int exit_when_done)
{
    if (output_enabled) {
        printf("Usage:  %s_test [options]\n", prog_name);
        printf("  -s <n>    : test speed for size n\n");
        printf("  -c <n>    : test correctness for size n\n");
        printf("  -r <rank> : test correctness for random sizes (does not terminate)\n");
        printf("  -a <rank> : test correctness for all sizes (does not terminate)\n");
        printf("  -f <n>    : n fields ('howmany' param) in speed tests\n");
        printf("  -p <rank> : test planner\n");
        printf("  -m        : use VREK_MEASURE in correctness tests\n");
        printf("  -e        : use VREK_ESTIMATE in speed tests\n");
        printf("  -w <file> : use wisdom & read/write it from/to file\n");
        printf("  -t        : test timer resolution\n");
        printf("  -x <n>    : run non-terminating tests (-r, -a) only n times\n");
        printf("  -P        : enable paranoid tests\n");
        printf("  -v        : verbose output for subsequent options\n");
        printf("  -V        : print VREK version information\n");
        printf("  -h        : this help\n");
    }
    if (exit_when_done)
        exit(1);
}

static void print_version(void)
{
    if (!output_enabled)
        return;
    printf("%s\n", vrek_version);
    printf("%s test program, compiled in %s precision.\n", prog_name, "double");
    printf("\n");
    printf("vrek is copyright (c) the vrek authors.\n");
    printf("It comes WITHOUT ANY WARRANTY, to the extent permitted by law.  You may\n");
    printf("redistribute it under the terms of the licence that comes with it.\n");
    printf("More about vrek: the README file and the headers <vrek/vrek.h> and\n");
    printf("<vrek/rvrek.h>.\n");
}

// Fetches one option through getopt and copies its argument into argval, which becomes an empty
// string when the option has none. Returns the option character, or -1 at the end of the options.
// An unknown option comes back from getopt as '?', which handle_option answers with the usage text
// and an exit.
int default_get_option(int argc, char **argv, char *argval, int argval_maxlen)
{
    if (argc <= 1)
        usage(1);

    const int c = getopt(argc, argv, OPTION_STRING);
    if (c == -1) {
        // Scanning ended before the last word, so an operand is left over, and the programs take
        // none.
        if (optind != argc)
            usage(1);
        return -1;
    }
    if (optarg && argval_maxlen > 0) {
        /* A cut wisdom file name would read and write another file. */
        if (c == 'w' && strlen(optarg) > (size_t)argval_maxlen - 1) {
            char reason[96];
            snprintf(reason, sizeof reason, "wisdom file name longer than %d characters", argval_maxlen - 1);
            fatal(reason);
        }
        // strncpy writes no terminator when it cuts the text, so the last byte is set by hand.
        strncpy(argval, optarg, (size_t)argval_maxlen - 1);
        argval[argval_maxlen - 1] = '\0';
    } else if (argval_maxlen > 0) {
        argval[0] = '\0';
    }
    // Cleared so that the argument of this option cannot be taken for that of a later option
    // without one.
    optarg = NULL;
    return c;
}

/* atoi's reading, but a value beyond an int saturates instead of wrapping. */
static int read_int(const char *text)
{
    // Text that does not start with a number reads as 0, which -f and -x then refuse.
    const long v = strtol(text, NULL, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

// Carries out one option at once. Settings such as -v, -m, -f or -x therefore count only for the
// tests that follow them: "-c 64 -m" tests length 64 without VREK_MEASURE.
void handle_option(char opt, const char *argval)
{
    switch (opt) {
    case 's': {
        const struct size_spec size = parse_size(argval);
        // is_nd decides, not the rank: "64" is a plain length, while "x64" has rank 1 but goes to
        // the multi-dimensional test.
        if (!size.is_nd)
            test_speed(size.dims[0]);
        else
            test_speed_nd(size);
        break;
    }
    case 'c': {
        const struct size_spec size = parse_size(argval);
        if (!size.is_nd)
            test_correctness(size.dims[0]);
        else
            testnd_all_variants(size);
        break;
    }
    case 'w':
        // From here on the leak checks are skipped, and main saves the wisdom at the end of the
        // run.
        wisdom_flag = VREK_USE_WISDOM;
        strncpy(wisdom_file_name, argval, sizeof wisdom_file_name - 1);
        wisdom_file_name[sizeof wisdom_file_name - 1] = '\0';
        read_wisdom_file(wisdom_file_name);
        break;
    case 'f': {
        const int n = read_int(argval);
        // howmany_fields serves as stride and divisor in the speed tests, so it must be at least
        // 1.
        if (n <= 0)
            fatal("-f requires a positive integer argument");
        howmany_fields = n;
        break;
    }
    case 'p':
        // No range check is needed here: planner_stress raises a rank below 1 to 1 and refuses one
        // above MAX_RANK.
        test_planner(read_int(argval));
        break;
    case 'P':
        paranoid = 1;
        // Installs the module's validation as well; the paranoid flag alone only switches on the
        // extra checks in the tests.
        enter_paranoid_mode();
        break;
    case 'a': {
        const int rank = read_int(argval);
        if (rank < 0 || rank > MAX_RANK)
            fatal("rank must be between 0 and 20");
        if (rank == 0)
            test_all_lengths();
        else
            testnd_all_sizes(rank);
        break;
    }
    case 'r': {
        const int rank = read_int(argval);
        /* A rank of 0 or below mixes one- and multi-dimensional sizes. */
        if (rank > MAX_RANK)
            fatal("rank must be between 0 and 20");
        test_random_sizes(rank);
        break;
    }
    case 't':
        test_timer();
        break;
    case 'v':
        // Repeated -v adds up from the default of 1: one gives 2, which turns on the headers of
        // the correctness runs.
        ++verbose;
        break;
    case 'V':
        print_version();
        break;
    case 'm':
        measure_flag = VREK_MEASURE;
        break;
    case 'e':
        speed_flag = VREK_ESTIMATE;
        break;
    case 'h':
        usage(0);
        break;
    case 'x': {
        const int n = read_int(argval);
        if (n <= 0)
            fatal("-x requires a positive integer argument");
        max_iterations = n;
        break;
    }
    case 'N':
        // Reaches the planner through speed_plan_flags, so it affects speed tests only.
        speed_extra_flags = VREK_NO_BATCHING;
        break;
    case '1':
        single_speed_case = 1;
        break;
    default:
        usage(1);
    }

    // Checked after each option, so a leak shows up next to the test that caused it.
    if (!(wisdom_flag & VREK_USE_WISDOM) && check_leaks)
        vrek_check_memory_leaks();
}
