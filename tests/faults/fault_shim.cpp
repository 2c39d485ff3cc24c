// Test-only fault injection.  Linked into copies of the two programs with
// ld --wrap, it sits between a program and the real libraries and, when the
// environment variable VREK_FAULT names a fault, makes the libraries misbehave
// in that one way, so that the tests can show that every check of the
// programs fires.  Unknown or unset VREK_FAULT: everything passes through.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

extern "C" {
// With ld --wrap, the program's library calls land in the __wrap_ functions, which reach the
// library itself through these __real_ names. Many faults alter the result after the real call has
// returned; others change the input first, leak memory, refuse a plan or plan something smaller.
// Wrappers that create multi-dimensional plans keep shapes in global tables for the transform
// wrappers to look up, and the destroy wrappers clear those entries. For the planner fault, a hook
// marks one candidate plan by its address, and __wrap_vrek then spoils and delays each call made
// with it.
vrek_plan __real_vrek_create_plan(int n, int dir, int flags);
vrek_plan __real_vrek_create_plan_specific(int n, int dir, int flags, vrek_complex* in, int istride,
                                           vrek_complex* out, int ostride);
void __real_vrek(vrek_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                 int ostride, int odist);
void __real_vrek_one(vrek_plan plan, vrek_complex* in, vrek_complex* out);
vreknd_plan __real_vreknd_create_plan(int rank, const int* n, int dir, int flags);
void __real_vreknd(vreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                   int ostride, int odist);
void __real_vreknd_one(vreknd_plan plan, vrek_complex* in, vrek_complex* out);
void __real_vreknd_destroy_plan(vreknd_plan plan);
void __real_rvrek(rvrek_plan plan, int howmany, double* in, int istride, int idist, double* out, int ostride,
                  int odist);
void __real_rvrek_one(rvrek_plan plan, double* in, double* out);
rvreknd_plan __real_rvreknd_create_plan(int rank, const int* n, int dir, int flags);
rvreknd_plan __real_rvreknd_create_plan_specific(int rank, const int* n, int dir, int flags, double* in,
                                                 int istride, double* out, int ostride);
rvreknd_plan __real_rvrek2d_create_plan(int nx, int ny, int dir, int flags);
rvreknd_plan __real_rvrek2d_create_plan_specific(int nx, int ny, int dir, int flags, double* in, int istride,
                                                 double* out, int ostride);
rvreknd_plan __real_rvrek3d_create_plan(int nx, int ny, int nz, int dir, int flags);
rvreknd_plan __real_rvrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags, double* in,
                                                 int istride, double* out, int ostride);
void __real_rvreknd_destroy_plan(rvreknd_plan plan);
void __real_rvreknd_real_to_complex(rvreknd_plan plan, int howmany, double* in, int istride, int idist,
                                    vrek_complex* out, int ostride, int odist);
void __real_rvreknd_complex_to_real(rvreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist,
                                    double* out, int ostride, int odist);
void __real_rvreknd_one_real_to_complex(rvreknd_plan plan, double* in, vrek_complex* out);
}

namespace {

// The variable is read on the first call and kept, so later changes to the environment have no
// effect. It holds a single name, so two different faults are never active together.
bool fault(const char* name) {
    static const char* chosen = std::getenv("VREK_FAULT");
    return chosen && std::strcmp(chosen, name) == 0;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- complex one-dimensional faults, applied after the real transform ----

void damage_complex_output(vrek_plan plan, int howmany, vrek_complex* in, int istride, int idist,
                           vrek_complex* out, int ostride, int odist) {
    // A null out counts as in place, and the result then has the stride and distance of the input.
    bool in_place = (plan->flags & VREK_IN_PLACE) || !out;
    vrek_complex* res = in_place ? in : out;
    // As long values they make t * rd and j * rs long products, which is wider than int on common
    // 64-bit Linux systems.
    long rs = in_place ? istride : ostride, rd = in_place ? idist : odist;
    int n = plan->n;
    for (int t = 0; t < howmany; ++t) {
        vrek_complex* x = res + t * rd;
        // For n = 4, elements 1 and 3 change places while 0 and 2 stay. Lengths 1 and 2 have no
        // pair to swap, so this fault cannot show there.
        if (fault("complex_wrong_sign")) {
            // X[n - j] of one sign is X[j] of the other
            for (int j = 1, k = n - 1; j < k; ++j, --k) {
                vrek_complex tmp = x[j * rs];
                x[j * rs] = x[k * rs];
                x[k * rs] = tmp;
            }
        }
        if (fault("complex_divided_by_n")) {
            for (int j = 0; j < n; ++j) {
                x[j * rs].re /= n;
                x[j * rs].im /= n;
            }
        }
    }
    if (fault("complex_nan_output")) res[0].re = kNaN;
    // With a stride above 1, index 1 lies between the first two elements of the first transform.
    // It is a true gap only if no other transform of the batch starts there, as one would at a
    // distance of 1.
    if (!in_place && ostride > 1 && fault("complex_write_output_gap")) out[1].re += 1.0;
    if (!in_place && istride > 1 && fault("complex_write_input_gap")) in[1].im += 1.0;
}

// ---- the planner fault: the first MEASURE candidate computes wrong and is slow ----

void (*program_hook)(vrek_plan) = nullptr;
// Only ever compared by address, never followed or freed. Null means that no plan is marked.
vrek_plan slow_wrong_candidate = nullptr;
int planning_length = 0;

// The first plan of the full requested length gets the mark. Plans of other lengths are passed
// over, and so is each later one once a mark is set.
void marking_hook(vrek_plan plan) {
    if (!slow_wrong_candidate && plan->n == planning_length) slow_wrong_candidate = plan;
    if (program_hook) program_hook(plan);
}

// Without VREK_MEASURE, planning goes straight to the library even when this fault is chosen.
bool planner_fault_applies(int flags) { return (flags & VREK_MEASURE) && fault("planner_slow_wrong_candidate"); }

// Each call needs its end_planning before the next one. Otherwise marking_hook would be saved as
// the program's own hook and would call itself without end.
void begin_planning(int n) {
    program_hook = vrek_plan_hook;
    vrek_plan_hook = marking_hook;
    planning_length = n;
    slow_wrong_candidate = nullptr;
}

// The mark must not outlive a losing candidate, because a later plan could be given the same
// address and would then be damaged by mistake.
vrek_plan end_planning(vrek_plan chosen) {
    vrek_plan_hook = program_hook;
    // Candidates that lost are gone; only a chosen bad candidate stays marked.
    if (chosen != slow_wrong_candidate) slow_wrong_candidate = nullptr;
    return chosen;
}

// Spins on a clock that changes to the wall time do not disturb. A negative nanosecond difference
// needs no borrowing: from 1.9 s to 2.1 s the sum is 1000 - 800 = 200 ms.
void busy_wait_ms(double ms) {
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do clock_gettime(CLOCK_MONOTONIC, &now);
    while ((now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) * 1e-6 < ms);
}

// ---- multi-dimensional complex fault: only the last dimension is transformed ----

struct LastDimOnly {
    vreknd_plan plan;
    long rows, n_last;
};
// A null plan marks a free entry, which is how static storage starts out.
LastDimOnly last_dim_plans[256];

// The test of p is needed because a null plan would otherwise match the first free entry.
LastDimOnly* find_last_dim_plan(vreknd_plan p) {
    for (auto& e : last_dim_plans)
        if (p && e.plan == p) return &e;
    return nullptr;
}

// ---- real multi-dimensional plans: their shapes, for the in-place fault ----

struct RealShape {
    rvreknd_plan plan;
    long rows, n_last;
};
RealShape real_shapes[256];

// Hands p back unchanged, so a wrapper can return the result directly. A failed plan or a rank
// below 1 is not recorded; for the latter, n[rank - 1] would lie outside the array. If the table
// is full, the plan goes unrecorded and find_shape gives null for it.
rvreknd_plan remember_shape(rvreknd_plan p, int rank, const int* n) {
    if (!p || rank < 1) return p;
    long rows = 1;
    for (int i = 0; i < rank - 1; ++i) rows *= n[i];
    for (auto& e : real_shapes)
        if (!e.plan) {
            e = {p, rows, n[rank - 1]};
            break;
        }
    return p;
}

// Callers must expect null, which stands for a null plan as well as one that was never recorded.
const RealShape* find_shape(rvreknd_plan p) {
    for (auto& e : real_shapes)
        if (p && e.plan == p) return &e;
    return nullptr;
}

// ---- real one-dimensional faults ----

void damage_real_output(rvrek_plan plan, int howmany, double* in, int istride, int idist, double* out,
                        int ostride, int odist) {
    bool in_place = (plan->flags & VREK_IN_PLACE) || !out;
    double* res = in_place ? in : out;
    long rs = in_place ? istride : ostride, rd = in_place ? idist : odist;
    int n = plan->n;
    for (int t = 0; t < howmany; ++t) {
        double* x = res + t * rd;
        // Only backward plans are scaled, so forward results stay right and a check of the forward
        // direction alone does not see this fault.
        if (plan->dir == VREK_BACKWARD && fault("real_backward_scaled"))
            for (int j = 0; j < n; ++j) x[j * rs] /= n;
        if (plan->dir == VREK_FORWARD && fault("real_imag_reversed")) {
            // imaginary parts live in n-1 down to n-h+1; reverse their order
            int h = (n + 1) / 2;
            // For n = 8, h is 4 and the range is 5 to 7, so 5 and 7 change places and 6 stays.
            // Below n = 5 the range holds at most one element and nothing changes.
            for (int a = n - h + 1, b = n - 1; a < b; ++a, --b) {
                double tmp = x[a * rs];
                x[a * rs] = x[b * rs];
                x[b * rs] = tmp;
            }
        }
    }
    if (fault("real_nan_output")) res[0] = kNaN;
    // Index 1 is skipped by the first transform only when the stride is above 1, hence the
    // condition; the same holds for the input below.
    if (!in_place && ostride > 1 && fault("real_write_output_gap")) out[1] += 1.0;
    if (!in_place && istride > 1 && fault("real_write_input_gap")) in[1] += 1.0;
}

}  // namespace

extern "C" {

vrek_plan __wrap_vrek_create_plan(int n, int dir, int flags) {
    // The pointer is dropped at once, so each plan created leaves one block of the library's
    // allocator unfreed.
    if (fault("complex_leak")) vrek_malloc(16);
    if (!planner_fault_applies(flags)) return __real_vrek_create_plan(n, dir, flags);
    begin_planning(n);
    // The argument is evaluated first, so the library has finished planning by the time
    // end_planning restores the hook and settles the mark.
    return end_planning(__real_vrek_create_plan(n, dir, flags));
}

vrek_plan __wrap_vrek_create_plan_specific(int n, int dir, int flags, vrek_complex* in, int istride,
                                           vrek_complex* out, int ostride) {
    // Only this creation call refuses; __wrap_vrek_create_plan has no such fault.
    if (fault("complex_refuse_plan")) return nullptr;
    if (fault("complex_leak")) vrek_malloc(16);
    if (!planner_fault_applies(flags)) return __real_vrek_create_plan_specific(n, dir, flags, in, istride, out, ostride);
    begin_planning(n);
    return end_planning(__real_vrek_create_plan_specific(n, dir, flags, in, istride, out, ostride));
}

void __wrap_vrek(vrek_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                 int ostride, int odist) {
    // The test for null matters because the mark is null most of the time, and a null plan would
    // match it and be followed below.
    if (plan && plan == slow_wrong_candidate) {
        __real_vrek(plan, howmany, in, istride, idist, out, ostride, odist);
        vrek_complex* res = ((plan->flags & VREK_IN_PLACE) || !out) ? in : out;
        res[0].re += 1.0;
        busy_wait_ms(1.0);
        return;
    }
    bool read_gap = istride > 1 && fault("complex_read_gap");
    // Kept so that the caller's first element can be put back after the transform has been fed its
    // neighbour from the gap.
    vrek_complex saved = in[0];
    if (read_gap) in[0] = in[1];
    __real_vrek(plan, howmany, in, istride, idist, out, ostride, odist);
    // In place, in[0] now holds a result, so putting the old input back would destroy it.
    if (read_gap && out && !(plan->flags & VREK_IN_PLACE)) in[0] = saved;
    damage_complex_output(plan, howmany, in, istride, idist, out, ostride, odist);
}

// Goes through the batch wrapper so that single calls suffer the same faults. With one transform
// the distances do not matter, and a null plan is not followed to find them.
void __wrap_vrek_one(vrek_plan plan, vrek_complex* in, vrek_complex* out) {
    __wrap_vrek(plan, 1, in, 1, plan ? plan->n : 0, out, 1, plan ? plan->n : 0);
}

vreknd_plan __wrap_vreknd_create_plan(int rank, const int* n, int dir, int flags) {
    // For rank 1 the last dimension is the whole transform, so there is nothing to leave out.
    if (!fault("complex_nd_last_dimension_only") || rank < 2) return __real_vreknd_create_plan(rank, n, dir, flags);
    vreknd_plan p = __real_vreknd_create_plan(1, &n[rank - 1], dir, flags);
    long rows = 1;
    for (int i = 0; i < rank - 1; ++i) rows *= n[i];
    // If the library returned null, the entry written here still counts as free.
    for (auto& e : last_dim_plans)
        if (!e.plan) {
            e = {p, rows, n[rank - 1]};
            break;
        }
    return p;
}

void __wrap_vreknd(vreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                   int ostride, int odist) {
    const LastDimOnly* e = find_last_dim_plan(plan);
    if (!e) return __real_vreknd(plan, howmany, in, istride, idist, out, ostride, odist);
    // Each pass transforms the same row of all the transforms in the batch. For 3 x 4 at stride 2,
    // rows start at 0, 8 and 16. A null out is handed on as null, because adding an offset would
    // make it look like a real output array.
    for (long r = 0; r < e->rows; ++r)
        __real_vreknd(plan, howmany, in + r * e->n_last * istride, istride, idist,
                      out ? out + r * e->n_last * ostride : nullptr, ostride, odist);
}

void __wrap_vreknd_one(vreknd_plan plan, vrek_complex* in, vrek_complex* out) {
    // A plan with an entry covers a single row, so it has to take the route that repeats it over
    // all rows.
    if (!find_last_dim_plan(plan)) return __real_vreknd_one(plan, in, out);
    __wrap_vreknd(plan, 1, in, 1, 1, out, 1, 1);
}

void __wrap_vreknd_destroy_plan(vreknd_plan plan) {
    // The entry goes before the plan does: a later plan at the same address would otherwise be run
    // row by row with the old shape.
    if (LastDimOnly* e = find_last_dim_plan(plan)) e->plan = nullptr;
    __real_vreknd_destroy_plan(plan);
}

void __wrap_rvrek(rvrek_plan plan, int howmany, double* in, int istride, int idist, double* out, int ostride,
                  int odist) {
    __real_rvrek(plan, howmany, in, istride, idist, out, ostride, odist);
    // Damage has to follow the real call, as it works on the finished result.
    damage_real_output(plan, howmany, in, istride, idist, out, ostride, odist);
}

void __wrap_rvrek_one(rvrek_plan plan, double* in, double* out) {
    __wrap_rvrek(plan, 1, in, 1, plan ? plan->n : 0, out, 1, plan ? plan->n : 0);
}

rvreknd_plan __wrap_rvreknd_create_plan(int rank, const int* n, int dir, int flags) {
    // Shapes are recorded whether or not a fault is chosen; the program gets the library's plan
    // unchanged.
    return remember_shape(__real_rvreknd_create_plan(rank, n, dir, flags), rank, n);
}
rvreknd_plan __wrap_rvreknd_create_plan_specific(int rank, const int* n, int dir, int flags, double* in,
                                                 int istride, double* out, int ostride) {
    return remember_shape(__real_rvreknd_create_plan_specific(rank, n, dir, flags, in, istride, out, ostride),
                          rank, n);
}
rvreknd_plan __wrap_rvrek2d_create_plan(int nx, int ny, int dir, int flags) {
    // The last length is the row length, so rows becomes nx and n_last becomes ny.
    int n[2] = {nx, ny};
    return remember_shape(__real_rvrek2d_create_plan(nx, ny, dir, flags), 2, n);
}
rvreknd_plan __wrap_rvrek2d_create_plan_specific(int nx, int ny, int dir, int flags, double* in, int istride,
                                                 double* out, int ostride) {
    int n[2] = {nx, ny};
    return remember_shape(__real_rvrek2d_create_plan_specific(nx, ny, dir, flags, in, istride, out, ostride), 2, n);
}
rvreknd_plan __wrap_rvrek3d_create_plan(int nx, int ny, int nz, int dir, int flags) {
    // Here rows becomes nx * ny and n_last becomes nz.
    int n[3] = {nx, ny, nz};
    return remember_shape(__real_rvrek3d_create_plan(nx, ny, nz, dir, flags), 3, n);
}
rvreknd_plan __wrap_rvrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags, double* in,
                                                 int istride, double* out, int ostride) {
    int n[3] = {nx, ny, nz};
    return remember_shape(__real_rvrek3d_create_plan_specific(nx, ny, nz, dir, flags, in, istride, out, ostride),
                          3, n);
}

void __wrap_rvreknd_destroy_plan(rvreknd_plan plan) {
    // find_shape returns the first match, so a stale entry would hide the shape of a later plan at
    // the same address.
    for (auto& e : real_shapes)
        if (plan && e.plan == plan) e.plan = nullptr;
    __real_rvreknd_destroy_plan(plan);
}

void __wrap_rvreknd_real_to_complex(rvreknd_plan plan, int howmany, double* in, int istride, int idist,
                                    vrek_complex* out, int ostride, int odist) {
    __real_rvreknd_real_to_complex(plan, howmany, in, istride, idist, out, ostride, odist);
    const RealShape* shape = find_shape(plan);
    // The two pointers have different types, so they are compared as void pointers.
    bool in_place = !out || static_cast<void*>(out) == static_cast<void*>(in);
    // A single row has no following row whose first value could be changed.
    if (in_place && shape && shape->rows > 1 && fault("real_nd_write_past_padding")) {
        // the first slot behind row 0's padding is row 1's first value
        long n_complex = shape->n_last / 2 + 1;
        // For n_last = 6, a row holds 4 complex numbers, which take up 8 doubles, so at stride 1
        // index 8 is changed.
        in[2 * n_complex * istride] += 1.0;
    }
}

void __wrap_rvreknd_one_real_to_complex(rvreknd_plan plan, double* in, vrek_complex* out) {
    // A recorded plan takes the batch route so that the padding fault reaches single calls too.
    if (!find_shape(plan)) return __real_rvreknd_one_real_to_complex(plan, in, out);
    __wrap_rvreknd_real_to_complex(plan, 1, in, 1, 1, out, 1, 1);
}

void __wrap_rvreknd_complex_to_real(rvreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist,
                                    double* out, int ostride, int odist) {
    bool out_of_place = out && static_cast<void*>(out) != static_cast<void*>(in);
    // When transforms lie 1 apart, they fill slots 0 to howmany - 1 of each stride. With 3
    // transforms and a stride of 5, slot 3 is free, and its value replaces the first input before
    // the real call reads it.
    if (out_of_place && istride > howmany && fault("real_c2r_reads_foreign_slot"))
        in[0] = in[howmany];  // a slot that belongs to no transform of this call
    __real_rvreknd_complex_to_real(plan, howmany, in, istride, idist, out, ostride, odist);
}

}  // extern "C"
