// Planner stress test (-p) and paranoid plan validation (-P) of rvrek_test.
#include <cstdio>

#include "driver.h"
#include "planner_stress.h"
#include "real_module.h"
#include <vrek/rvrek.h>
#include "test_main.h"

static void *create_real(int n, int dir, int flags)
{
    return rvrek_create_plan(n, dir, flags);
}

static void destroy_real(void *plan)
{
    rvrek_destroy_plan((rvrek_plan)plan);
}

static void *create_real_nd(int rank, const int *dims, int dir, int flags)
{
    return rvreknd_create_plan(rank, dims, dir, flags);
}

static void destroy_real_nd(void *plan)
{
    rvreknd_destroy_plan((rvreknd_plan)plan);
}

void test_planner(int rank)
{
    static const struct planner_ops ops = {create_real, destroy_real, create_real_nd, destroy_real_nd,
                                           test_correctness};
    planner_stress(rank, &ops);
}

// Called by the real library, inside plan creation, with every tentative plan.
static void paranoid_plan_hook(rvrek_plan plan)
{
    if (verbose > 2)
        printf("Validating tentative plan\n");
    if (verbose > 2)
        vrek_print_plan(plan);
    test_ergun(plan->n, plan->dir, plan);
}

// The complex library's hook stays as it is: this program plans real transforms.
void enter_paranoid_mode(void)
{
    rvrek_plan_hook = paranoid_plan_hook;
}
