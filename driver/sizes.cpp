/* Size texts, random sizes and the printing of a size. */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "driver.h"

// Turns size texts into records, ending the run on a bad one, and draws random sizes whose
// dimensions stay small enough for testing.
struct size_spec parse_size(const char *s)
{
    struct size_spec size = {};
    const char *reason = read_size_text(s, &size);
    if (reason)
        fatal(reason);
    return size;
}

/* Points of a size, 0 when it has none, INT64_MAX beyond an int. */
int64_t nd_points(int rank, const int *dims)
{
    if (rank < 1)
        return 0;
    int64_t total = 1;
    for (int j = 0; j < rank; ++j) {
        if (dims[j] < 1)
            return 0;
        // Testing before each multiplication keeps both factors within an int, so the 64-bit
        // product cannot overflow.
        if (total > INT_MAX)
            return INT64_MAX;
        total *= dims[j];
    }
    return total > INT_MAX ? INT64_MAX : total;
}

// Multiplies random factors of 1 to 13 until the next would pass bound: with bound 16, draws of 3,
// 5 and 2 give 15, as 30 is too large.
int random_dim(int bound)
{
    int64_t product = 1;
    int factor = random_draw() % 13 + 1;
    while (product * factor <= bound) {
        product *= factor;
        factor = random_draw() % 13 + 1;
    }
    return (int)product;
}

struct size_spec random_size(int rank)
{
    if (rank < 1 || rank > MAX_RANK)
        fatal("rank must be between 1 and 20");

    const double limit = rank == 1 ? 4096.0 : 16384.0;
    // Rank 3 gives 25 per dimension, since 25 cubed is 15625, below 16384.
    int bound = (int)pow(limit, 1.0 / rank);
    if (bound < 1)
        bound = 1;

    struct size_spec size = {};
    size.rank = rank;
    for (int i = 0; i < rank; ++i)
        size.dims[i] = random_dim(bound);
    return size;
}

void print_dims(struct size_spec size)
{
    if (!output_enabled)
        return;
    if (size.rank > 0)
        printf("%d", size.dims[0]);
    for (int i = 1; i < size.rank; ++i)
        printf("x%d", size.dims[i]);
}
