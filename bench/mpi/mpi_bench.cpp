// Time per distributed complex 3-D transform and its split into local
// transforms, copies outside the exchanges (packing for messages, reordering
// into a transposed output) and exchanges (messages, or the copies through
// the shared-memory windows with their synchronisations).  Run under mpirun;
// prints one line per size on process 0:
//   n nprocs grid output seconds local copies exchange
// where each phase is the largest over the processes, per transform.
// Usage: vrek_mpi_bench [-t] [-s] [-r repeats] [-j threads] n...   (-t:
// transposed output; -s: the data in a buffer of vrek_mpi_malloc, the output
// named "natural/shared" or "transposed/shared"; -j: local transforms on
// that many threads per process)
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <vrek/vrek_mpi.h>

#include "mpi/mpi_plan.h"

namespace {

struct Result {
    double seconds, local, copies, exchange;
    int p0, p1;  // the grid the plan chose
};

Result run(int n, int flags, bool shared, int repeats) {
    const int dims[3] = {n, n, n};
    vrek_mpi_plan p = vrek_mpi_create_plan(MPI_COMM_WORLD, 3, dims, VREK_FORWARD, flags);
    if (!p) {
        std::fprintf(stderr, "no plan for %d^3\n", n);
        MPI_Abort(MPI_COMM_WORLD, 2);
    }
    const size_t bytes = vrek_mpi_local_bytes(p);
    auto* data = static_cast<double*>(shared ? vrek_mpi_malloc(MPI_COMM_WORLD, bytes) : vrek_malloc(bytes ? bytes : 1));
    if (!data) {
        std::fprintf(stderr, "no buffer of %zu bytes\n", bytes);
        MPI_Abort(MPI_COMM_WORLD, 2);
    }
    for (size_t k = 0; k < bytes / sizeof(double); ++k) data[k] = static_cast<double>(k % 1000) * 1e-3;

    vrek_mpi_execute(p, data, data);  // first touch and warm-up
    Result best{1e30, 0, 0, 0, p->grid.p0, p->grid.p1};
    for (int r = 0; r < repeats; ++r) {
        vrk::mpi::reset_phase_times(p);
        MPI_Barrier(MPI_COMM_WORLD);
        const double t0 = MPI_Wtime();
        vrek_mpi_execute(p, data, data);
        double elapsed = MPI_Wtime() - t0;
        const vrk::mpi::PhaseTimes& t = vrk::mpi::phase_times(p);
        double phases[4] = {elapsed, t.local, t.copies, t.exchange};
        MPI_Allreduce(MPI_IN_PLACE, phases, 4, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        if (phases[0] < best.seconds) best = Result{phases[0], phases[1], phases[2], phases[3], best.p0, best.p1};
    }
    if (shared)
        vrek_mpi_free(data);
    else
        vrek_free(data);
    vrek_mpi_destroy_plan(p);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int flags = 0, repeats = 5, opt;
    bool shared = false;
    while ((opt = getopt(argc, argv, "tsr:j:")) != -1) {
        if (opt == 't') flags |= VREK_MPI_TRANSPOSED_OUT;
        if (opt == 's') shared = true;
        if (opt == 'r') repeats = std::atoi(optarg);
        if (opt == 'j') vrek_set_threads(std::atoi(optarg));
    }
    int me = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &me);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    for (int a = optind; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        const Result r = run(n, flags, shared, repeats);
        if (me == 0)
            std::printf("%d %d %dx%d %s%s %.6f %.6f %.6f %.6f\n", n, size, r.p0, r.p1,
                        (flags & VREK_MPI_TRANSPOSED_OUT) ? "transposed" : "natural", shared ? "/shared" : "",
                        r.seconds, r.local, r.copies, r.exchange);
    }
    MPI_Finalize();
    return 0;
}
