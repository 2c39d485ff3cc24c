/* The planner stress loop of -p, shared by both programs: 10000 plan
 * creations and destructions of random sizes and directions into two tables
 * of 100 slots, one for one-dimensional and one for multi-dimensional plans.
 * Each module supplies its plan calls through planner_ops. */
#ifndef PLANNER_STRESS_H
#define PLANNER_STRESS_H

typedef void *(*planner_create_fn)(int n, int dir, int flags);
typedef void *(*planner_create_nd_fn)(int rank, const int *dims, int dir, int flags);
typedef void (*planner_destroy_fn)(void *plan);

struct planner_ops {
    planner_create_fn create;
    planner_destroy_fn destroy;
    planner_create_nd_fn create_nd;
    planner_destroy_fn destroy_nd;
    /* The full one-dimensional correctness test, run in paranoid mode. */
    void (*correctness)(int n);
};

void planner_stress(int rank, const struct planner_ops *ops);

#endif
