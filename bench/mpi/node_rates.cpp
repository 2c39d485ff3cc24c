// Memory rates of a node that the time model of docs/distributed.md uses:
// all processes copy a 256 MiB buffer at once, after one barrier, with the
// exchanges' streaming copy and with memcpy in 4 KiB runs (as the packs and
// unpacks copy rows).  Process 0 prints the rates summed over the processes,
// as bytes copied and as memory traffic (reads plus writes):
//   nprocs streaming_copied streaming_traffic runs_copied
// Run under mpirun with one process per core (see scripts/run-mpi-bench.sh).
#include <mpi.h>

#include <cstdio>
#include <cstring>

#include <vrek/vrek.h>

#include "mpi/stream_copy.h"

namespace {

constexpr std::size_t kBytes = std::size_t{256} << 20;
constexpr int kRepeats = 8;

// Bytes per second of each process, averaged over the repeats, which all
// processes run at the same time.
template <class Copy>
double rate(Copy copy) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double t0 = MPI_Wtime();
    for (int r = 0; r < kRepeats; ++r) copy();
    const double mine = kRepeats * static_cast<double>(kBytes) / (MPI_Wtime() - t0);
    double sum = 0;
    MPI_Reduce(&mine, &sum, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int me = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &me);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    auto* a = static_cast<char*>(vrek_malloc(kBytes));
    auto* b = static_cast<char*>(vrek_malloc(kBytes));
    std::memset(a, 1, kBytes);
    std::memset(b, 0, kBytes);
    const double streaming = rate([&] {
        vrk::mpi::stream_copy(b, a, kBytes);
        vrk::mpi::stream_fence();
    });
    const double runs = rate([&] {
        for (std::size_t o = 0; o < kBytes; o += 4096) std::memcpy(b + o, a + o, 4096);
    });
    if (me == 0) std::printf("%d %.1f %.1f %.1f\n", size, streaming / 1e9, 2 * streaming / 1e9, runs / 1e9);
    vrek_free(a);
    vrek_free(b);
    MPI_Finalize();
    return 0;
}
