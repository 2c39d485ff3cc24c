/* Correctness runs over many sizes, and the messages that long tests print
 * when they start. */
#include <limits.h>
#include <stdio.h>

#include "driver.h"
#include "test_main.h"

// Sweeps call the single-size tests again and again until max_iterations is reached. N-dimensional
// cases all pass through testnd_correctness_both, which checks the size and then tests forward and
// backward; one-dimensional lengths go straight to test_correctness. Each sweep prints its waiting
// message first, and picking that message uses the same random_draw as the random lengths, so
// adding or dropping a draw shifts the cases after it.
int random_length_count = 0;

// The 13 is repeated as the modulus in please_wait; change both together, as a slot without a text
// would hand printf a null pointer.
static const char *const please_wait_messages[13] = {
    "(while a large software vendor in Seattle takes over the world)",
    "(and remember, this is faster than Java)",
    "(and dream of faster computers)",
    "(checking the gravitational constant in your locale)",
    "(at least you are not on hold)",
    "(while X11 grows by another kilobyte)",
    "(while Windows NT reboots)",
    "(correcting for the phase of the moon)",
    "(your call is important to us)",
    "(while the Linux user-base doubles)",
    "(while you decide where you want to go tomorrow)",
    "(exorcising evil spirits)",
    "(while the C++ standard gains another page)",
};

static const char *const not_terminating_messages[4] = {
    "(but it won't crash, either)",
    "(at least in theory)",
    "(please be patient)",
    "(our next release will complete it more quickly)",
};

void please_wait(void)
{
    // Drawn before output_enabled is looked at, so a silent run uses up the same draws as a
    // talking one.
    const int i = random_draw() % 13;
    if (output_enabled)
        printf("Please wait %s.\n", please_wait_messages[i]);
}

void please_wait_forever(void)
{
    if (max_iterations == 0) {
        const int i = random_draw() % 4;
        if (output_enabled)
            printf("This test does not terminate %s.\n", not_terminating_messages[i]);
    } else {
        if (output_enabled)
            printf("This test will run for %d iterations.\n", max_iterations);
        please_wait();
    }
}

/* Step i of a sweep runs while there is no limit or i is below it; an
 * endless sweep stops short of overflowing its counter. */
static int sweep_goes_on(int steps_done)
{
    return steps_done < INT_MAX && (max_iterations == 0 || steps_done < max_iterations);
}

void testnd_correctness_both(struct size_spec size, int alt_api, int specific, int force_buf)
{
    const int talk = output_enabled && verbose > 0;
    if (talk)
        printf("Testing nd correctness for size = ");
    print_dims(size);
    if (output_enabled)
        printf("...");
    // Pushes the text out before the transforms start, so that a crash or a long run still shows
    // which case was under way.
    fflush(stdout);
    if (talk && alt_api)
        printf("alt. api...");
    if (talk && specific)
        printf("specific...");
    if (talk && force_buf)
        printf("force buf...");

    /* Both modules address three interleaved copies of the array with int
     * offsets. */
    if (nd_points(size.rank, size.dims) > INT_MAX / 3)
        fatal("size too large");
    testnd_correctness(size, VREK_FORWARD, alt_api, specific, force_buf);
    testnd_correctness(size, VREK_BACKWARD, alt_api, specific, force_buf);

    if (talk)
        printf("OK\n");
}

void testnd_all_variants(struct size_spec size)
{
    for (int alt_api = 0; alt_api <= 1; ++alt_api)
        for (int specific = 0; specific <= 1; ++specific)
            for (int force_buf = 0; force_buf <= 1; ++force_buf)
                testnd_correctness_both(size, alt_api, specific, force_buf);
}

void testnd_cube(int rank, int n)
{
    if (rank < 1 || rank > MAX_RANK)
        fatal("rank must be between 1 and 20");
    struct size_spec size = {};
    size.rank = rank;
    for (int i = 0; i < rank; ++i)
        size.dims[i] = n;
    testnd_all_variants(size);
}

void testnd_random(int rank)
{
    const struct size_spec size = random_size(rank);
    // Separate statements fix the order of the flips; call arguments may be evaluated in any
    // order, and the same draws could then give different flags.
    const int force_buf = coin_flip();
    const int specific = coin_flip();
    const int alt_api = coin_flip();
    testnd_correctness_both(size, alt_api, specific, force_buf);
}

void test_random_length(void)
{
    int n;
    // Counted before the test, so the plain draw of 1 to 1024 comes on calls 16, 32 and so on.
    ++random_length_count;
    if (random_length_count % 16 == 0)
        n = random_draw() % 1024 + 1; /* now and then a length with large prime factors */
    else
        n = random_size(1).dims[0];
    test_correctness(n);
}

void test_all_lengths(void)
{
    please_wait_forever();
    for (int n = 1; sweep_goes_on(n - 1); ++n) {
        test_correctness(n);
        if (!(wisdom_flag & VREK_USE_WISDOM) && check_leaks)
            vrek_check_memory_leaks();
    }
}

void testnd_all_sizes(int rank)
{
    please_wait_forever();
    // The point count grows as n to the power rank. At rank 3, 894 cubed is 714516984 and stays
    // within INT_MAX / 3 = 715827882; 895 cubed does not, so a sweep that gets there ends in
    // fatal.
    for (int n = 1; sweep_goes_on(n - 1); ++n)
        testnd_cube(rank, n);
}

void test_random_sizes(int rank)
{
    please_wait_forever();
    // With rank 0, even steps test a one-dimensional length and odd steps a random size of rank 1
    // to 5.
    for (int i = 0; sweep_goes_on(i); ++i) {
        if (rank > 0)
            testnd_random(rank);
        else if (i % 2 == 0)
            test_random_length();
        else
            testnd_random(random_draw() % 5 + 1);
    }
}
