// The planner stress loop: plans of random sizes are created and destroyed in
// a random interleaving while up to a hundred of each kind stay alive, so that
// every creation runs against a planner already full of other plans.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "planner_stress.h"

static const int PLANNER_ITERATIONS = 10000;
static const int PLANNER_SLOTS = 100;
static const int PLANNER_REPORT_EVERY = 500;
static const double PLANNER_MAX_POINTS = 8192.0;
// Paranoid mode runs the full correctness test on lengths below this.
static const int PLANNER_CHECKED_LENGTH = 200;

void planner_stress(int rank, const struct planner_ops *ops)
{
    check_leaks = 0;
    verbose -= 1;

    please_wait();

    if (rank < 1)
        rank = 1;
    // No library plans more dimensions than a size can hold.
    if (rank > MAX_RANK)
        fatal("maximum rank exceeded");

    int *dims = (int *)vrek_malloc(sizeof(int) * (size_t)rank);
    int max_len = (int)pow(PLANNER_MAX_POINTS, 1.0 / rank);
    if (max_len < 1)
        max_len = 1;
    void *plans[PLANNER_SLOTS] = {};
    void *plans_nd[PLANNER_SLOTS] = {};

    for (int i = 0; i < PLANNER_ITERATIONS; ++i) {
        int slot = abs(random_draw()) % PLANNER_SLOTS;
        for (int d = 0; d < rank; ++d)
            dims[d] = abs(random_draw()) % max_len + 1;

        if (rank == 1) {
            if (plans[slot])
                ops->destroy(plans[slot]);
            int dir = random_sign();
            plans[slot] = ops->create(dims[0], dir, measure_flag | wisdom_flag);
            if (paranoid && dims[0] < PLANNER_CHECKED_LENGTH)
                ops->correctness(dims[0]);
        }

        if (plans_nd[slot])
            ops->destroy_nd(plans_nd[slot]);
        int dir = random_sign();
        plans_nd[slot] = ops->create_nd(rank, dims, dir, measure_flag | wisdom_flag);

        if (i % PLANNER_REPORT_EVERY == 0) {
            if (verbose >= 0)
                printf("test planner: so far so good\n");
            if (verbose >= 0)
                printf("test planner: iteration %d out of %d\n", i, PLANNER_ITERATIONS);
        }
    }

    for (int slot = 0; slot < PLANNER_SLOTS; ++slot) {
        if (plans[slot])
            ops->destroy(plans[slot]);
        if (plans_nd[slot])
            ops->destroy_nd(plans_nd[slot]);
    }

    vrek_free(dims);
    verbose += 1;
    check_leaks = 1;
}
