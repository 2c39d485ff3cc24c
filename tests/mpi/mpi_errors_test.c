/* Bad arguments give a null plan on every process, never a hang; written in
 * C11 so that the header is compiled as C too. */
#include <stdio.h>

#include <vrek/vrek_mpi.h>

/* Calls the plan creators with arguments that are wrong everywhere, wrong on the last process
   only, or different between processes, and counts the checks in which some process still got a
   plan. Each check is a reduction over all processes, so the sequence of checks must be the same
   on each of them. A valid request at the end shows that the refusals left planning usable. */
static int failures = 0;

/* Every process must have got a null plan. */
static void expect_null_everywhere(vrek_mpi_plan p, const char *what) {
    int made = p != NULL;
    /* The sum tells how many processes got a plan, and a single one is enough to fail the check. */
    MPI_Allreduce(MPI_IN_PLACE, &made, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    if (made) {
        fprintf(stderr, "%s: %d processes got a plan\n", what, made);
        ++failures;
    }
    vrek_mpi_destroy_plan(p);
}

int main(int argc, char **argv) {
    MPI_Init(&argc, &argv);
    int me = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &me);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    /* In a run with one process that process is also the last, so the cases below become plain bad
       arguments. */
    const int last = me == size - 1;
    const int n[3] = {6, 5, 4};
    const int zero[3] = {6, 0, 4};

    expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 1, n, VREK_FORWARD, 0), "rank 1");
    /* The array has three entries, so the rank must be refused before a fourth size is read. */
    expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 4, n, VREK_FORWARD, 0), "rank 4");
    expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 3, NULL, VREK_FORWARD, 0), "null sizes");
    expect_null_everywhere(vrek_mpi_create_plan_r2c(MPI_COMM_WORLD, 3, zero, 0), "a zero size");
    expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 3, n, 0, 0), "direction 0");
    /* One process alone is wrong. */
    expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, last ? 5 : 3, n, VREK_FORWARD, 0),
                           "a bad rank on the last process");
    expect_null_everywhere(vrek_mpi_create_plan_c2r(MPI_COMM_WORLD, 3, last ? NULL : n, 0),
                           "null sizes on the last process");
    /* Each process passes arguments that are valid by themselves, so only a comparison between
       processes can reveal the mismatch. With one process there is nothing to differ from. */
    if (size > 1) {
        const int other[3] = {6, 5, 5};
        expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 3, last ? other : n, VREK_FORWARD, 0),
                               "sizes that differ between processes");
        expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, last ? 2 : 3, n, VREK_FORWARD, 0),
                               "ranks that differ between processes");
        expect_null_everywhere(
            vrek_mpi_create_plan(MPI_COMM_WORLD, 3, n, last ? VREK_BACKWARD : VREK_FORWARD, 0),
            "directions that differ between processes");
        expect_null_everywhere(vrek_mpi_create_plan(MPI_COMM_WORLD, 3, n, VREK_FORWARD,
                                                    last ? VREK_MPI_TRANSPOSED_OUT : 0),
                               "output distributions that differ between processes");
    }

    /* After all that, a good plan still comes out on every process. */
    vrek_mpi_plan good = vrek_mpi_create_plan_r2c(MPI_COMM_WORLD, 3, n, 0);
    int made = good != NULL;
    MPI_Allreduce(MPI_IN_PLACE, &made, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    /* Here the sum must reach the number of processes, where the checks above wanted 0. */
    if (made != size) {
        fprintf(stderr, "a good plan: only %d of %d processes got one\n", made, size);
        ++failures;
    }
    vrek_mpi_destroy_plan(good);

    /* Every process gets the same total and so returns the same exit status. */
    MPI_Allreduce(MPI_IN_PLACE, &failures, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    if (me == 0) printf("mpi_errors_test on %d processes: %d failures\n", size, failures);
    vrek_check_memory_leaks();
    MPI_Finalize();
    return failures ? 1 : 0;
}
