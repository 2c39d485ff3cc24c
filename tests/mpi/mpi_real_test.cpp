// Real-to-complex and complex-to-real distributed transforms against the
// single-process real nd transforms.
#include <vrek/rvrek.h>

#include "mpi_case.h"

using namespace mpitest;

namespace {

// Computes the expected arrays with the single-process real transforms, then has
// check_all_variants compare distributed plans with them in both directions. Every process builds
// the same data from the same seeds, so nothing has to be sent around. The eight shapes, two
// directions and six variants make 96 cases.
const Shape kShapes[] = {
    {3, {30, 17, 12}}, {3, {5, 64, 64}}, {3, {8, 8, 8}}, {3, {2, 2, 63}},
    {3, {4, 6, 9}},    {3, {3, 5, 1}},   {2, {30, 17, 0}}, {2, {5, 64, 0}},
};

// Only the last dimension shrinks, to n / 2 + 1: 12 gives 7, 9 gives 5 and 1 stays 1.
Shape complex_shape(const Shape& s) {
    Shape c = s;
    c.n[s.rank - 1] = s.n[s.rank - 1] / 2 + 1;
    return c;
}

std::vector<double> forward(const Shape& s, const std::vector<double>& x) {
    // Two doubles for each complex element: 30 x 17 x 12 reals need 2 * 30 * 17 * 7 = 7140.
    std::vector<double> z(static_cast<size_t>(2 * complex_shape(s).total()));
    rvreknd_plan p = rvreknd_create_plan(s.rank, s.n, VREK_FORWARD, VREK_ESTIMATE);
    rvreknd_one_real_to_complex(p, const_cast<double*>(x.data()), reinterpret_cast<vrek_complex*>(z.data()));
    rvreknd_destroy_plan(p);
    return z;
}

std::vector<double> backward(const Shape& s, const std::vector<double>& z) {
    std::vector<double> x(static_cast<size_t>(s.total()));
    // The transform gets a copy to work on, since the caller still needs z unchanged as the input
    // of the distributed run.
    std::vector<double> copy = z;
    rvreknd_plan p = rvreknd_create_plan(s.rank, s.n, VREK_BACKWARD, VREK_ESTIMATE);
    rvreknd_one_complex_to_real(p, reinterpret_cast<vrek_complex*>(copy.data()), x.data());
    rvreknd_destroy_plan(p);
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int cases = 0;
    for (const Shape& s : kShapes) {
        const Shape c = complex_shape(s);
        const std::vector<double> x = global_doubles(s.total(), static_cast<unsigned>(s.total()));
        const std::vector<double> z = forward(s, x);
        // Spectra of real data, so that the backward transform means something.
        const std::vector<double> spectrum = forward(s, global_doubles(s.total(), 7u));
        const std::vector<double> back = backward(s, spectrum);

        // The sides point to the vectors of this iteration, which live until both checks are done.
        const Side real_x{{s.n[0], s.n[1], s.n[2]}, 1, &x};
        const Side complex_z{{c.n[0], c.n[1], c.n[2]}, 2, &z};
        const PlanMaker r2c = [&](int flags) { return vrek_mpi_create_plan_r2c(MPI_COMM_WORLD, s.rank, s.n, flags); };
        cases += check_all_variants(s, "real to complex", r2c, real_x, complex_z);

        const Side complex_in{{c.n[0], c.n[1], c.n[2]}, 2, &spectrum};
        const Side real_out{{s.n[0], s.n[1], s.n[2]}, 1, &back};
        const PlanMaker c2r = [&](int flags) { return vrek_mpi_create_plan_c2r(MPI_COMM_WORLD, s.rank, s.n, flags); };
        cases += check_all_variants(s, "complex to real", c2r, complex_in, real_out);
    }
    // Reduces the failure counts, so it has to come before MPI_Finalize.
    const int status = finish("mpi_real_test", cases);
    vrek_check_memory_leaks();
    MPI_Finalize();
    return status;
}
