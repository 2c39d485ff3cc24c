// Creation, destruction and description of multi-dimensional real plans.
#include <algorithm>
#include <cstdio>

#include "real_nd.h"

using namespace vrk;
using namespace vrk::real;

namespace {

// Builds a multi-dimensional real transform from two sub-plans: a one-dimensional real plan for
// the last dimension and, above rank 1, a complex plan over the leading ones. The creation entry
// points all end in create, which checks the shape, fills the record, makes the sub-plans and then
// allocates the buffers that flags and direction call for. create sets a magic number and destroy
// clears it; checked_nd tests it before a handle is used.
constexpr int kRowFlagMask = VREK_MEASURE | VREK_USE_WISDOM | VREK_FLAG_128 | VREK_NO_BATCHING;
constexpr int kOtherFlagMask = kRowFlagMask | VREK_FORCE_BUFFERED;
constexpr i64 kMaxPoints = i64{1} << 40;

// Also takes a half-built record: create calls it when a sub-plan is refused, with the later
// pointers still null.
void destroy(rvreknd_plan_struct* p) {
    if (!p) return;
    destroy_plan(p->row);
    if (p->other) vreknd_destroy_plan(p->other);
    vrek_free(p->block);
    vrek_free(p->whole);
    p->magic = 0;
    destroy_object(p);
}

rvreknd_plan create(int rank, const int* n, int dir, int flags, int hint_stride) {
    if (rank < 1 || rank > kMaxRealRank || !n || (dir != VREK_FORWARD && dir != VREK_BACKWARD)) return nullptr;
    i64 points = 1;
    for (int i = 0; i < rank; ++i) {
        // Lengths below 1 are refused, which also keeps the division by n_last defined.
        if (n[i] < 1) return nullptr;
        points *= n[i];
        if (points > kMaxPoints) return nullptr;
    }
    rvreknd_plan_struct* p = make_object<rvreknd_plan_struct>();
    p->magic = kNdMagic;
    p->rank = rank;
    for (int i = 0; i < kMaxRealRank; ++i) p->dims[i] = i < rank ? n[i] : 0;
    p->dir = dir;
    p->flags = flags;
    p->threads = threads::count_in_force();
    p->n_last = n[rank - 1];
    // A row of 8 reals has 5 complex values and a row of 7 has 4. For 4x6x8 there are 192 points,
    // so n_other is 24 rows.
    p->n_complex = p->n_last / 2 + 1;
    p->n_other = points / p->n_last;
    // The pointers are nulled before the first step that can fail, because destroy reads them all.
    p->row = nullptr;
    p->other = nullptr;
    p->block = nullptr;
    p->block_lines = 0;
    p->whole = nullptr;

    // The mask drops VREK_IN_PLACE and VREK_FORCE_BUFFERED, so the row plan is built out of place
    // whatever the caller asked for.
    p->row = create_plan(n[rank - 1], dir, flags & kRowFlagMask);
    if (!p->row) {
        destroy(p);
        return nullptr;
    }
    if (rank > 1) {
        // Passing rank - 1 leaves out the last length: 4x6x8 gives a complex plan over 4x6. It is
        // in place even when the real plan is not.
        p->other = vreknd_create_plan(rank - 1, n, dir, (flags & kOtherFlagMask) | VREK_IN_PLACE);
        if (!p->other) {
            destroy(p);
            return nullptr;
        }
    }
    // Plans with VREK_FLAG_128 own no buffers here; their scratch is per thread.
    if (!(flags & VREK_FLAG_128)) {
        if (flags & VREK_IN_PLACE) {
            // A hint of 0 leaves the default, and a larger stride widens the block. Each line
            // takes n_complex values.
            p->block_lines = std::max<i64>(kDefaultBlockLines, hint_stride);
            p->block = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * p->block_lines * p->n_complex));
        }
        // Room for one full spectrum, 24 * 5 = 120 values for 4x6x8. Rank 1 has no complex pass
        // and gets none.
        if (rank > 1 && dir == VREK_BACKWARD && !(flags & VREK_IN_PLACE))
            p->whole = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * p->n_other * p->n_complex));
    }
    return p;
}

}  // namespace

rvreknd_plan_struct& vrk::real::checked_nd(rvreknd_plan plan, const char* caller) {
    char msg[160];
    // Null is tested first because the magic is read through the pointer.
    if (!plan || plan->magic != kNdMagic) {
        std::snprintf(msg, sizeof msg, "%s: %s\n", caller,
                      plan ? "not a live multi-dimensional real plan" : "null plan");
        vrek_die(msg);
    }
    return *plan;
}

extern "C" {

rvreknd_plan rvreknd_create_plan(int rank, const int* n, int dir, int flags) {
    return create(rank, n, dir, flags, 0);
}

rvreknd_plan rvrek2d_create_plan(int nx, int ny, int dir, int flags) {
    const int n[2] = {nx, ny};
    return create(2, n, dir, flags, 0);
}

rvreknd_plan rvrek3d_create_plan(int nx, int ny, int nz, int dir, int flags) {
    const int n[3] = {nx, ny, nz};
    return create(3, n, dir, flags, 0);
}

// In place, the stride of the given array bounds the interleaved batch, so
// the row-block buffer is sized for it up front.
rvreknd_plan rvreknd_create_plan_specific(int rank, const int* n, int dir, int flags, double* in, int istride,
                                          double*, int) {
    // No array, or a stride such as 5000, gives 0 and so the default block; the cap bounds how far
    // a stride can enlarge the buffer.
    const int hint = (in && istride > 0 && istride <= 4096) ? istride : 0;
    return create(rank, n, dir, flags, hint);
}

rvreknd_plan rvrek2d_create_plan_specific(int nx, int ny, int dir, int flags, double* in, int istride, double* out,
                                          int ostride) {
    const int n[2] = {nx, ny};
    return rvreknd_create_plan_specific(2, n, dir, flags, in, istride, out, ostride);
}

rvreknd_plan rvrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags, double* in, int istride,
                                          double* out, int ostride) {
    const int n[3] = {nx, ny, nz};
    return rvreknd_create_plan_specific(3, n, dir, flags, in, istride, out, ostride);
}

void rvreknd_destroy_plan(rvreknd_plan plan) {
    // Destroying null does nothing, while printing null ends the program.
    if (!plan) return;
    destroy(&checked_nd(plan, "rvreknd_destroy_plan"));
}

void rvreknd_print_plan(rvreknd_plan plan) {
    const rvreknd_plan_struct& p = checked_nd(plan, "rvreknd_print_plan");
    std::printf("real nd plan ");
    for (int i = 0; i < p.rank; ++i) std::printf(i ? "x%d" : "%d", p.dims[i]);
    std::printf(", %s: %lld rows of %lld reals <-> %lld complex values%s, threads: %d\n",
                p.dir == VREK_FORWARD ? "REAL_TO_COMPLEX" : "COMPLEX_TO_REAL", static_cast<long long>(p.n_other),
                static_cast<long long>(p.n_last), static_cast<long long>(p.n_complex),
                p.flags & VREK_IN_PLACE ? ", in place (padded rows)" : "", p.threads);
    std::printf("  along the last dimension:\n");
    describe(*p.row, 2);
    if (p.other) {
        std::printf("  along the first %d dimension(s), complex, in place on the complex values:\n", p.rank - 1);
        // Flushed so that this heading is out before the complex library prints its own part.
        std::fflush(stdout);
        vreknd_print_plan(p.other);
    }
    // whole and block are never both set, since one needs an out-of-place plan and the other an
    // in-place one.
    std::printf("  scratch: %s\n", p.flags & VREK_FLAG_128 ? "per-thread (thread-safe)"
                                   : p.whole                ? "one complex array for the backward pass, owned"
                                   : p.block                ? "row blocks, owned"
                                                            : "none beyond the row plan's");
}

}  // extern "C"
