// Complex distributed transforms of rank 2 and 3 against the single-process
// nd transform, for the shapes below on however many processes run this.
#include <vrek/vrek.h>

#include "mpi_case.h"

using namespace mpitest;

namespace {

const Shape kShapes[] = {
    {2, {16, 12, 0}}, {2, {30, 17, 0}}, {2, {5, 64, 0}},  {2, {3, 2, 0}},    {3, {30, 17, 12}},
    {3, {5, 64, 64}}, {3, {8, 8, 8}},   {3, {2, 2, 63}}, {3, {2, 3, 5}},    {3, {1, 9, 4}},
    // Large enough that the exchanges on up to four processes stream their
    // stores, with an odd run length.
    {3, {128, 128, 65}},
    // Slabs within one node transform dim 0 through tiles of about 1 MiB:
    // here rows too long for one tile, split into a full and a partial one.
    {3, {72, 5, 1500}},
    // Fewer indices of dim 1 than processes: on slabs those without blocks
    // of their own transform their peers', which the owners then take.
    {3, {64, 3, 64}},
};

std::vector<double> reference(const Shape& s, int dir, const std::vector<double>& x) {
    std::vector<double> y(x.size());
    vreknd_plan p = vreknd_create_plan(s.rank, s.n, dir, VREK_ESTIMATE);
    vreknd_one(p, reinterpret_cast<vrek_complex*>(const_cast<double*>(x.data())),
               reinterpret_cast<vrek_complex*>(y.data()));
    vreknd_destroy_plan(p);
    return y;
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int cases = 0;
    for (const Shape& s : kShapes) {
        const std::vector<double> x = global_doubles(2 * s.total(), static_cast<unsigned>(s.total()));
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const std::vector<double> want = reference(s, dir, x);
            const Side in{{s.n[0], s.n[1], s.n[2]}, 2, &x};
            const Side out{{s.n[0], s.n[1], s.n[2]}, 2, &want};
            const PlanMaker make = [&](int flags) {
                return vrek_mpi_create_plan(MPI_COMM_WORLD, s.rank, s.n, dir, flags);
            };
            cases += check_all_variants(s, dir == VREK_FORWARD ? "complex forward" : "complex backward", make,
                                        in, out);
        }
    }
    const int status = finish("mpi_complex_test", cases);
    vrek_check_memory_leaks();
    MPI_Finalize();
    return status;
}
