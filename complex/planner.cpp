// Planner stress test (-p) and paranoid plan validation (-P) of vrek_test.
#include <cstdio>

#include "complex_tests.h"
#include "driver.h"
#include "planner_stress.h"
#include "test_main.h"
#include <vrek/vrek.h>

static void *create_complex(int n, int dir, int flags)
{
    return vrek_create_plan(n, dir, flags);
}

static void destroy_complex(void *plan)
{
    vrek_destroy_plan((vrek_plan)plan);
}

static void *create_complex_nd(int rank, const int *dims, int dir, int flags)
{
    return vreknd_create_plan(rank, dims, dir, flags);
}

static void destroy_complex_nd(void *plan)
{
    vreknd_destroy_plan((vreknd_plan)plan);
}

void test_planner(int rank)
{
    static const struct planner_ops ops = {create_complex, destroy_complex, create_complex_nd,
                                           destroy_complex_nd, test_correctness};
    planner_stress(rank, &ops);
}

// Called by the library, inside plan creation, with every tentative plan.
static void paranoid_plan_hook(vrek_plan plan)
{
    if (verbose > 2)
        printf("Validating tentative plan\n");
    if (verbose > 2)
        vrek_print_plan(plan);
    test_ergun(plan->n, plan->dir, plan);
}

void enter_paranoid_mode(void)
{
    vrek_plan_hook = paranoid_plan_hook;
}
