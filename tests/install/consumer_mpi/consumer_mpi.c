/* A C program using the installed distributed transforms: a 2-D complex
 * transform of an impulse at (0, 1) over however many processes run it
 * (row i of the result is exp(-2 pi i k / N) along k), checked on every
 * process's box. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vrek/vrek_mpi.h>

#define N 8

int main(int argc, char **argv)
{
    int n[2] = {N, N}, ok = 1;
    long long lo[2], hi[2], i, k;
    vrek_complex *a;
    vrek_mpi_plan plan;
    MPI_Init(&argc, &argv);
    plan = vrek_mpi_create_plan(MPI_COMM_WORLD, 2, n, VREK_FORWARD, 0);
    if (!plan) {
        printf("consumer: no plan\n");
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    a = vrek_malloc(vrek_mpi_local_bytes(plan) + 1);
    vrek_mpi_local_box(plan, 0, lo, hi);
    memset(a, 0, vrek_mpi_local_bytes(plan));
    for (i = lo[0]; i < hi[0]; ++i)
        for (k = lo[1]; k < hi[1]; ++k)
            if (i == 0 && k == 1) a[(i - lo[0]) * (hi[1] - lo[1]) + (k - lo[1])].re = 1.0;
    vrek_mpi_execute(plan, a, a);
    vrek_mpi_local_box(plan, 1, lo, hi);
    for (i = lo[0]; i < hi[0]; ++i)
        for (k = lo[1]; k < hi[1]; ++k) {
            const vrek_complex y = a[(i - lo[0]) * (hi[1] - lo[1]) + (k - lo[1])];
            const double phase = -6.283185307179586 * k / N;
            ok = ok && fabs(y.re - cos(phase)) + fabs(y.im - sin(phase)) < 1e-12;
        }
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
    vrek_free(a);
    vrek_mpi_destroy_plan(plan);
    MPI_Finalize();
    printf(ok ? "consumer: vrek_mpi ok\n" : "consumer: vrek_mpi wrong result\n");
    return ok ? 0 : 1;
}
