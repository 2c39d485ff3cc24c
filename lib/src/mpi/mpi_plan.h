// The record behind a vrek_mpi_plan: the process grid, its communicators,
// and the steps (local transforms and exchanges) that one execution runs.
#pragma once

#include <mpi.h>

#include <vrek/vrek_mpi.h>

#include "memory.h"
#include "mpi/decomposition.h"
#include "mpi/exchange.h"
#include "mpi/local_transform.h"
#include "mpi/shared_work.h"
#include "mpi/slab_window.h"

namespace vrk::mpi {

struct Step {
    bool exchange;
    int index;  // into transforms or exchanges
};

// Seconds spent in each phase by this process, summed over executions.
struct PhaseTimes {
    double local = 0;     // local transforms
    double copies = 0;    // packing, unpacking and moving between buffers
    double exchange = 0;  // the all-to-all calls
    long executions = 0;
};

// Adds the seconds of its own lifetime to one of the phases.
class Timer {
public:
    explicit Timer(double& sum) : sum_(sum), start_(MPI_Wtime()) {}
    ~Timer() { sum_ += MPI_Wtime() - start_; }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    double& sum_;
    double start_;
};

}  // namespace vrk::mpi

struct vrek_mpi_plan_struct {
    int rank;  // of the user's array
    vrk::mpi::Op kind;
    int dir;
    int flags;
    vrk::mpi::i64 n[3];  // internal dimensions, complex side
    vrk::mpi::i64 n_real;
    vrk::mpi::Grid grid;
    int c0, c1;
    MPI_Comm row_comm;  // same c0
    MPI_Comm col_comm;  // same c1

    vrk::Vector<vrk::mpi::LocalTransform> transforms;
    vrk::Vector<vrk::mpi::Exchange> exchanges;
    vrk::Vector<vrk::mpi::Step> steps;

    vrk::mpi::Box in_box, out_box;  // on the side's own element type
    vrk::mpi::Layout last;          // where the complex data ends, before the copy to the output
    bool col_in_window;             // exchanges along columns go through the windows
    bool in_real, out_real;
    vrk::mpi::i64 max_elems;  // complex elements of the largest layout
    vrk::mpi::SharedWork work;  // max_elems complex values
    vrk::mpi::SlabWindow slab;  // when active, runs instead of the steps
    vrk::mpi::PhaseTimes times;
};

namespace vrk::mpi {

// Collective: fixes for every shared exchange whether its processes pull
// or push, the same for all of them.
void agree_shared_directions(vrek_mpi_plan p);

// What a plan has measured so far on this process (for the benchmark).
const PhaseTimes& phase_times(vrek_mpi_plan p);
void reset_phase_times(vrek_mpi_plan p);

}  // namespace vrk::mpi
