// One distributed transform checked against the single-process result, in
// place and out of place, with natural and transposed output, in buffers of
// vrek_malloc and of vrek_mpi_malloc.
#pragma once

#include <functional>

#include <vrek/vrek_mpi.h>

#include "mpi_check.h"

namespace mpitest {

// Runs one distributed transform in each combination of placement, output order and buffer kind,
// and compares every process's box of the result with the same box of a global array. A Side
// describes one end of the transform and points to its global array without owning it. For each
// combination a new plan is made, its boxes checked, the input box filled, the plan executed and
// the output compared. Planning, shared allocation and execution involve all processes, so they
// must go through the combinations in the same order.
struct Side {
    int dims[3];
    int width;  // doubles per element: 2 complex, 1 real
    const std::vector<double>* global;
};

using PlanMaker = std::function<vrek_mpi_plan(int flags)>;

// Every process in place, none, or every other one (a process may choose
// for itself).
enum class Placement { OutOfPlace, InPlace, Mixed };

inline void check_variant(const Shape& s, const char* name, const PlanMaker& make, const Side& in, const Side& want,
                          Placement placement, bool transposed, bool shared) {
    static const char* const kPlacements[] = {"out of place", "in place", "in place on even processes"};
    // With four processes, Mixed runs 0 and 2 in place and 1 and 3 out of place.
    const bool in_place = placement == Placement::InPlace || (placement == Placement::Mixed && me() % 2 == 0);
    char variant[96];
    std::snprintf(variant, sizeof variant, "%s, %s, %s output%s", name, kPlacements[static_cast<int>(placement)],
                  transposed ? "transposed" : "natural", shared ? ", shared buffers" : "");
    vrek_mpi_plan p = make(transposed ? VREK_MPI_TRANSPOSED_OUT : 0);
    int made = p != nullptr;
    // One process without a plan makes all of them leave here; otherwise the others would go on to
    // an execution that it never joins.
    MPI_Allreduce(MPI_IN_PLACE, &made, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
    if (!made) {
        fail("no plan", s, variant);
        vrek_mpi_destroy_plan(p);
        return;
    }
    const LocalBox ib = box_of(p, 0, s.rank), ob = box_of(p, 1, s.rank);
    if (!boxes_partition(ib, in.dims)) fail("input boxes do not partition the array", s, variant);
    if (!boxes_partition(ob, want.dims)) fail("output boxes do not partition the array", s, variant);
    // One buffer may serve as input and output, so the size must cover the larger of the two
    // boxes.
    const size_t bytes = vrek_mpi_local_bytes(p);
    if (bytes < sizeof(double) * static_cast<size_t>(ib.volume() * in.width) ||
        bytes < sizeof(double) * static_cast<size_t>(ob.volume() * want.width))
        fail("local bytes smaller than a box", s, variant);
    // Natural output keeps the split of the input; only the last dimension may change length, as
    // when 8 reals become 5 complex values.
    if (!transposed) {
        LocalBox expect = ib;
        expect.hi[s.rank - 1] = want.dims[s.rank - 1];
        if (!same_box(expect, ob)) fail("natural output box differs from the input box", s, variant);
    }

    // Shared buffers are allocated together, in place or not.
    double* a = static_cast<double*>(shared ? vrek_mpi_malloc(MPI_COMM_WORLD, bytes) : vrek_malloc(bytes + 1));
    // Allocated even by processes that run in place, because in the Mixed case others need it and
    // the call is made by all together.
    double* spare = shared ? static_cast<double*>(vrek_mpi_malloc(MPI_COMM_WORLD, bytes)) : nullptr;
    double* b = in_place ? a : shared ? spare : static_cast<double*>(vrek_malloc(bytes + 1));
    if (!a || (shared && !spare)) {
        fail("no buffer", s, variant);
        vrek_mpi_free(spare);
        vrek_mpi_free(a);
        vrek_mpi_destroy_plan(p);
        return;
    }
    fill_box(ib, in.dims, in.global->data(), a, in.width);
    vrek_mpi_execute(p, a, b);
    const double err = relative_error(ob, want.dims, b, want.global->data(), want.width);
    // Written as a negation so that a NaN error also fails.
    if (!(err < 1e-14)) {
        char what[64];
        std::snprintf(what, sizeof what, "relative error %.3g", err);
        fail(what, s, variant);
    }
    if (!in_place && !box_unchanged(ib, in.dims, in.global->data(), a, in.width))
        fail("out-of-place execution changed its input", s, variant);
    if (shared) {
        vrek_mpi_free(spare);
        vrek_mpi_free(a);
    } else {
        // In place b is a itself and must be freed only once.
        if (b != a) vrek_free(b);
        vrek_free(a);
    }
    vrek_mpi_destroy_plan(p);
}

// Returns the number of combinations run, 3 * 2 * 2 = 12, whether or not they passed.
inline int check_all_variants(const Shape& s, const char* name, const PlanMaker& make, const Side& in,
                              const Side& want) {
    int cases = 0;
    for (Placement placement : {Placement::OutOfPlace, Placement::InPlace, Placement::Mixed})
        for (bool transposed : {false, true})
            for (bool shared : {false, true}) {
                check_variant(s, name, make, in, want, placement, transposed, shared);
                ++cases;
            }
    return cases;
}

}  // namespace mpitest
