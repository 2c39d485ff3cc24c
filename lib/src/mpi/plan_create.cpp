// Creating and destroying distributed plans: agree on the arguments, choose
// the grid, lay out the path of distributions and build its steps.
#include <climits>

#include "mpi/mpi_plan.h"

using namespace vrk::mpi;

namespace {

constexpr int kRowMajor[3] = {0, 1, 2};
// B: lets A -> B receive in place.  C, when its exchanges go through the
// windows: dimension 0, transformed there, then runs through planes of
// n0 x n2 instead of across the whole box, which halves the cost of its
// lines.  (With messages, row-major C receives in place instead.)
constexpr int kDim1Outer[3] = {1, 0, 2};

struct Place {
    Stage stage;
    const int* order;
};

int split_count(Stage s, Grid g, int d) {
    static const int which[3][3] = {{0, 1, -1}, {0, -1, 1}, {-1, 0, 1}};  // grid axis splitting d, or whole
    const int a = which[static_cast<int>(s)][d];
    return a < 0 ? 1 : (a == 0 ? g.p0 : g.p1);
}

class Builder {
public:
    explicit Builder(vrek_mpi_plan p) : p_(p) {}

    Layout layout(Place at, int c0, int c1) const { return make_layout(stage_box(at.stage, p_->n, p_->grid, c0, c1), at.order); }
    Layout mine(Place at) const { return layout(at, p_->c0, p_->c1); }

    void exchange(Place from, Place to) {
        // A <-> B moves along the grid's rows, anything with C along columns.
        const bool along_row = from.stage != Stage::C && to.stage != Stage::C;
        MPI_Comm comm = along_row ? p_->row_comm : p_->col_comm;
        const int peers = along_row ? p_->grid.p1 : p_->grid.p0;
        vrk::Vector<Box> peer_from(peers), peer_to(peers);
        for (int j = 0; j < peers; ++j) {
            const int c0 = along_row ? p_->c0 : j, c1 = along_row ? j : p_->c1;
            peer_from[j] = stage_box(from.stage, p_->n, p_->grid, c0, c1);
            peer_to[j] = stage_box(to.stage, p_->n, p_->grid, c0, c1);
        }
        p_->exchanges.emplace_back();
        ok_ = setup_exchange(p_->exchanges.back(), comm, mine(from), mine(to), peer_from, peer_to) && ok_;
        p_->steps.push_back(Step{true, static_cast<int>(p_->exchanges.size()) - 1});
    }

    // Transforms the dimensions in `dims` that are whole at `at` and not
    // yet done: the innermost consecutive run of them in storage order.
    void transform(Op op, Place at, bool dims[3]) {
        int last = -1, first = -1;
        for (int pos = 2; pos >= 0; --pos) {
            const int d = at.order[pos];
            const bool take = dims[d] && split_count(at.stage, p_->grid, d) == 1;
            if (take && (last < 0 || first == pos + 1)) {
                if (last < 0) last = pos;
                first = pos;
            }
        }
        if (last < 0) return;
        for (int pos = first; pos <= last; ++pos) dims[at.order[pos]] = false;
        p_->transforms.emplace_back();
        ok_ = make_transform(p_->transforms.back(), op, p_->dir, mine(at), p_->n_real, first, last, p_->flags) && ok_;
        p_->steps.push_back(Step{false, static_cast<int>(p_->transforms.size()) - 1});
    }

    // Run with every dimension of `dims` that is whole at `at`, innermost
    // run only, without taking it.
    void reserve_innermost(Place at, bool reserved[3]) const {
        for (int pos = 2; pos >= 0; --pos) {
            const int d = at.order[pos];
            if (split_count(at.stage, p_->grid, d) != 1) break;
            reserved[d] = true;
        }
    }

    bool ok() const { return ok_; }

private:
    vrek_mpi_plan p_;
    bool ok_ = true;
};

// A, then B when rows are split, then C when columns are.
int path_of(const vrek_mpi_plan p, Place path[3]) {
    int len = 0;
    path[len++] = Place{Stage::A, kRowMajor};
    const bool transposed = (p->flags & VREK_MPI_TRANSPOSED_OUT) && p->kind != Op::C2R;
    if (p->grid.p1 > 1) {
        // B stays row-major where the caller reads it as the output.
        const bool b_is_output = transposed && p->grid.p0 == 1;
        path[len++] = Place{Stage::B, b_is_output ? kRowMajor : kDim1Outer};
    }
    // As the caller's output, C is row-major unless a slab exchange through
    // the windows leaves it in the work buffer: then the copy to the output
    // that follows anyway can reorder it.
    if (p->grid.p0 > 1) {
        const bool planes = p->col_in_window && (!transposed || p->grid.p1 == 1);
        path[len++] = Place{Stage::C, planes ? kDim1Outer : kRowMajor};
    }
    return len;
}

bool build(vrek_mpi_plan p) {
    Builder b(p);
    Place path[3];
    const int len = path_of(p, path);
    const bool transposed = (p->flags & VREK_MPI_TRANSPOSED_OUT) && p->kind != Op::C2R;
    bool todo[3] = {true, true, true};
    Place out = path[0];
    if (p->kind == Op::C2R) {
        // The real transform of the last dimension comes last, at A; the
        // others go first, wherever they are whole.
        bool last_run[3] = {false, false, false};
        b.reserve_innermost(path[0], last_run);
        for (int d = 0; d < 3; ++d) todo[d] = !last_run[d];
        for (int i = 0; i < len; ++i) {
            if (i > 0) b.exchange(path[i - 1], path[i]);
            b.transform(Op::Complex, path[i], todo);
        }
        for (int i = len - 1; i > 0; --i) b.exchange(path[i], path[i - 1]);
        b.transform(Op::C2R, path[0], last_run);
    } else {
        for (int i = 0; i < len; ++i) {
            if (i > 0) b.exchange(path[i - 1], path[i]);
            b.transform(i == 0 && p->kind == Op::R2C ? Op::R2C : Op::Complex, path[i], todo);
        }
        if (transposed) {
            out = path[len - 1];
        } else {
            for (int i = len - 1; i > 0; --i) b.exchange(path[i], path[i - 1]);
        }
    }

    p->max_elems = 0;
    for (int i = 0; i < len; ++i) {
        const i64 v = b.mine(path[i]).box.volume();
        if (v > p->max_elems) p->max_elems = v;
    }
    const i64 n_complex[3] = {p->n[0], p->n[1], p->n[2]};
    const i64 n_real[3] = {p->n[0], p->n[1], p->n_real};
    const Box a_real = stage_box(Stage::A, n_real, p->grid, p->c0, p->c1);
    p->in_real = p->kind == Op::R2C;
    p->out_real = p->kind == Op::C2R;
    p->in_box = p->in_real ? a_real : stage_box(Stage::A, n_complex, p->grid, p->c0, p->c1);
    p->out_box = p->out_real ? a_real : b.mine(out).box;
    p->last = b.mine(out);
    return b.ok() && p->max_elems <= INT_MAX;
}

// Collective: every process gets here whether or not its build succeeded.
bool open_work(vrek_mpi_plan p) {
    const bool ok = allocate_shared_work(p->work, p->max_elems);
    for (Exchange& x : p->exchanges) share_work(x, p->work);
    return ok;
}

// Complex slabs within one node fuse their exchanges with the transforms.
void open_fused_slabs(vrek_mpi_plan p) {
    if (p->kind != Op::Complex || p->grid.p1 != 1 || p->grid.p0 < 2) return;
    const vrk::Vector<int> ranks = node_ranks_of(p->work, p->col_comm);
    if (ranks.empty()) return;
    const bool transposed = (p->flags & VREK_MPI_TRANSPOSED_OUT) != 0;
    make_slab_window(p->slab, p->col_comm, p->work, ranks, p->n, p->dir, p->flags, transposed);
}

void destroy(vrek_mpi_plan p) {
    destroy_slab_window(p->slab);
    for (LocalTransform& t : p->transforms) destroy_transform(t);
    close_shared_work(p->work);
    if (p->row_comm != MPI_COMM_NULL) MPI_Comm_free(&p->row_comm);
    if (p->col_comm != MPI_COMM_NULL) MPI_Comm_free(&p->col_comm);
    vrk::destroy_object(p);
}

// Every process checks its own arguments; then all compare theirs, so that
// all return a plan or all return null.
bool agree(MPI_Comm comm, int rank, const int* n, int dir, Op kind, int flags, Grid& grid, int nprocs) {
    enum { kOk, kRank, kN0, kN1, kN2, kDir, kKind, kTransposed, kP0, kP1, kCount };
    int v[kCount] = {0};
    bool ok = (rank == 2 || rank == 3) && n != nullptr && (dir == VREK_FORWARD || dir == VREK_BACKWARD);
    if (ok) {
        double total = 1;
        for (int k = 0; k < rank; ++k) {
            ok = ok && n[k] >= 1;
            total *= n[k];
        }
        ok = ok && total * sizeof(vrek_complex) < 0x1p62;
    }
    if (ok) {
        i64 dims[3] = {1, 1, 1};
        for (int k = 0; k < rank; ++k) dims[3 - rank + k] = n[k];
        if (kind != Op::Complex) dims[2] = dims[2] / 2 + 1;
        if (!grid_from_environment(rank, nprocs, grid)) grid = choose_grid(rank, dims, nprocs);
        v[kRank] = rank;
        v[kN0] = n[0];
        v[kN1] = n[1];
        v[kN2] = rank == 3 ? n[2] : 1;
        v[kDir] = dir;
        v[kKind] = static_cast<int>(kind);
        v[kTransposed] = (flags & VREK_MPI_TRANSPOSED_OUT) != 0;
        v[kP0] = grid.p0;
        v[kP1] = grid.p1;
    }
    v[kOk] = ok;
    // One reduction finds both the least and the largest of every value.
    int both[2 * kCount];
    for (int k = 0; k < kCount; ++k) {
        both[k] = v[k];
        both[kCount + k] = -v[k];
    }
    MPI_Allreduce(MPI_IN_PLACE, both, 2 * kCount, MPI_INT, MPI_MIN, comm);
    if (!both[kOk]) return false;
    for (int k = 1; k < kCount; ++k)
        if (both[k] != -both[kCount + k]) return false;
    return true;
}

vrek_mpi_plan create(MPI_Comm comm, int rank, const int* n, int dir, Op kind, int flags) {
    if (comm == MPI_COMM_NULL) return nullptr;
    int nprocs = 0, me = 0;
    MPI_Comm_size(comm, &nprocs);
    MPI_Comm_rank(comm, &me);
    Grid grid{1, 1};
    if (!agree(comm, rank, n, dir, kind, flags, grid, nprocs)) return nullptr;

    vrek_mpi_plan p = vrk::make_object<vrek_mpi_plan_struct>();
    p->rank = rank;
    p->kind = kind;
    p->dir = dir;
    p->flags = flags;
    for (int d = 0; d < 3; ++d) p->n[d] = 1;
    for (int k = 0; k < rank; ++k) p->n[3 - rank + k] = n[k];
    p->n_real = p->n[2];
    if (kind != Op::Complex) p->n[2] = p->n_real / 2 + 1;
    p->grid = grid;
    p->c0 = me / grid.p1;
    p->c1 = me % grid.p1;
    p->row_comm = MPI_COMM_NULL;
    p->col_comm = MPI_COMM_NULL;
    MPI_Comm_split(comm, p->c0, p->c1, &p->row_comm);
    MPI_Comm_split(comm, p->c1, p->c0, &p->col_comm);

    open_node(p->work, comm);
    p->col_in_window = !node_ranks_of(p->work, p->col_comm).empty();
    int ok = build(p);
    ok = open_work(p) && ok;
    agree_shared_directions(p);
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_LAND, comm);
    if (ok) open_fused_slabs(p);
    if (!ok) {
        destroy(p);
        return nullptr;
    }
    return p;
}

}  // namespace

namespace vrk::mpi {

const PhaseTimes& phase_times(vrek_mpi_plan p) { return p->times; }
void reset_phase_times(vrek_mpi_plan p) { p->times = PhaseTimes{}; }

}  // namespace vrk::mpi

extern "C" {

vrek_mpi_plan vrek_mpi_create_plan(MPI_Comm comm, int rank, const int* n, int dir, int flags) {
    return create(comm, rank, n, dir, Op::Complex, flags);
}

vrek_mpi_plan vrek_mpi_create_plan_r2c(MPI_Comm comm, int rank, const int* n, int flags) {
    return create(comm, rank, n, VREK_FORWARD, Op::R2C, flags);
}

vrek_mpi_plan vrek_mpi_create_plan_c2r(MPI_Comm comm, int rank, const int* n, int flags) {
    return create(comm, rank, n, VREK_BACKWARD, Op::C2R, flags);
}

void vrek_mpi_destroy_plan(vrek_mpi_plan p) {
    if (p) destroy(p);
}

void vrek_mpi_local_box(vrek_mpi_plan p, int side, long long* lo, long long* hi) {
    if (!p) vrek_die("vrek_mpi_local_box: null plan\n");
    if (side != 0 && side != 1) vrek_die("vrek_mpi_local_box: side is 0 (input) or 1 (output)\n");
    if (!lo || !hi) vrek_die("vrek_mpi_local_box: null lo or hi\n");
    const Box& b = side == 0 ? p->in_box : p->out_box;
    for (int k = 0; k < p->rank; ++k) {
        lo[k] = b.lo[3 - p->rank + k];
        hi[k] = b.hi[3 - p->rank + k];
    }
}

size_t vrek_mpi_local_bytes(vrek_mpi_plan p) {
    if (!p) vrek_die("vrek_mpi_local_bytes: null plan\n");
    return sizeof(vrek_complex) * static_cast<size_t>(p->max_elems);
}

}  // extern "C"
