// Creation, destruction and printing of multi-dimensional complex plans.
#include <cstdint>
#include <cstdio>

#include "complex/planner.h"
#include "composed_choice.h"
#include "memory.h"
#include "nd/axis_engine.h"
#include "nd/column_fft.h"
#include "nd/nd_plan.h"
#include "timing_arrays.h"
#include "threads.h"

namespace {

using vrk::nd::kMaxRank;

// Flags that mean the same to a one-dimensional sub-plan; IN_PLACE does not
// pass on, since the passes call their sub-plans both ways.
constexpr int kSubPlanFlags = VREK_MEASURE | VREK_USE_WISDOM | VREK_FLAG_128 | VREK_NO_BATCHING;

// A null out stands for in-place use. The arrays matter only while the plan is being made, for
// choosing sub-plans and for timing; the plan keeps no pointer to them.
struct Arrays {  // the caller's arrays of a specific creation, or none
    vrek_complex* in;
    int istride;
    vrek_complex* out;
    int ostride;
    bool given;
};

// Also takes a half-built plan: nplans counts only the sub-plans stored so far, and scratch stays
// null until every sub-plan exists.
void destroy(vreknd_plan p) {
    for (int k = 0; k < p->nplans; ++k) vrek_destroy_plan(p->plans[k]);
    vrek_free(p->scratch);
    vrk::destroy_object(p);
}

// Two-pass arrays of 64 KB to 2 MB, around the size of a core's L2, run
// their strided pass first, from the input through tiles into the output,
// and then the contiguous one in place: the array then crosses the L2 one
// time fewer.  256 x 256 took 2 to 3% less time, 256 x 512 and 512 x 256
// 1 to 3%; 64 x 64 the same; 1024 x 1024, whose columns go through the
// cache-bypassing tiles, twice as long.  Columns that the column kernel
// transforms where they lie keep the usual order: read from the input, in
// strides no prefetcher follows, they took a fifth longer half of the time,
// whenever the input had left the caches.
constexpr std::int64_t kStridedFirstMinBytes = std::int64_t{64} << 10;
constexpr std::int64_t kStridedFirstMaxBytes = std::int64_t{2} << 20;

// MEASURE times both orders up to this size.
constexpr std::int64_t kMeasuredOrderMaxBytes = std::int64_t{8} << 20;

std::int64_t bytes_of(const vreknd_plan_struct* p) {
    return p->total * static_cast<std::int64_t>(sizeof(vrek_complex));
}

bool strided_first_estimate(const vreknd_plan_struct* p) {
    return p->npasses == 2 && bytes_of(p) > kStridedFirstMinBytes && bytes_of(p) <= kStridedFirstMaxBytes &&
           !vrk::nd::have_column_fft(p->passes[1].n);
}

// MEASURE times the two orders of a two-pass plan out of place and keeps
// the faster, ESTIMATE's order on a near tie.
void measure_pass_order(vreknd_plan p, const Arrays& arrays) {
    const bool in_place = (p->flags & VREK_IN_PLACE) || (arrays.given && (!arrays.out || arrays.out == arrays.in));
    if (p->npasses != 2 || bytes_of(p) > kMeasuredOrderMaxBytes || in_place) return;
    vrk::TimingArrays w(p->total, arrays.in, arrays.istride, arrays.out, arrays.ostride);
    const bool estimated = p->strided_first;
    auto runs = [&](int i, int reps) {
        p->strided_first = i == 0 ? estimated : !estimated;
        for (int r = 0; r < reps; ++r) vreknd(p, 1, w.in, w.istride, 0, w.out, w.ostride, 0);
    };
    vrk::TimingBudget budget;
    budget.runs = vrk::kComposedRuns;
    budget.long_min_rounds = 1;
    const int kept = vrk::fastest_alternative(2, runs, 0, budget);
    p->strided_first = kept == 0 ? estimated : !estimated;
}

// Narrowing n to int loses nothing, since each length came from the caller's int array.
vrek_plan make_sub_plan(std::int64_t n, std::int64_t row_stride, int dir, int flags, const Arrays& arrays) {
    // The caller's arrays only help the planner where the engine runs the
    // sub-plan on them as they lie: contiguous lines.
    if (arrays.given && arrays.in && row_stride == 1 && arrays.istride == 1) {
        vrek_complex* out = arrays.out ? arrays.out : arrays.in;
        const int ostride = arrays.out ? arrays.ostride : arrays.istride;
        if (ostride == 1)
            return vrek_create_plan_specific(static_cast<int>(n), dir, flags, arrays.in, 1, out, 1);
    }
    return vrek_create_plan(static_cast<int>(n), dir, flags);
}

vreknd_plan create(int rank, const int* n, int dir, int flags, const Arrays& arrays) {
    if (rank < 1 || rank > kMaxRank || !n || (dir != VREK_FORWARD && dir != VREK_BACKWARD)) return nullptr;
    std::int64_t total = 1;
    for (int k = 0; k < rank; ++k) {
        if (n[k] < 1) return nullptr;
        // Byte offsets of the whole array must stay representable.
        if (__builtin_mul_overflow(total, static_cast<std::int64_t>(n[k]), &total) ||
            total > INT64_MAX / static_cast<std::int64_t>(sizeof(vrek_complex)))
            return nullptr;
    }

    vreknd_plan p = vrk::make_object<vreknd_plan_struct>();
    p->rank = rank;
    p->dir = dir;
    p->flags = flags;
    p->threads = vrk::threads::count_in_force();
    p->total = total;
    p->nplans = 0;
    p->npasses = 0;
    p->strided_first = false;
    p->scratch = nullptr;
    p->scratch_elems = 0;
    for (int k = 0; k < rank; ++k) p->dims[k] = n[k];

    std::int64_t row_stride = 1;
    for (int axis = rank - 1; axis >= 0; --axis) {
        const std::int64_t len = p->dims[axis];
        if (len > 1) {
            int which = -1;
            for (int k = 0; k < p->npasses; ++k)
                if (p->passes[k].n == len) which = p->passes[k].plan;
            if (which < 0) {
                vrek_plan sub = make_sub_plan(len, row_stride, dir, flags & kSubPlanFlags, arrays);
                if (!sub) {
                    destroy(p);
                    return nullptr;
                }
                which = p->nplans;
                p->plans[p->nplans++] = sub;
            }
            const std::int64_t lines = total / len;
            // Interleaved batches bring more lines than one array has.
            const std::int64_t group = vrk::nd::group_size(len, lines < 4 ? 4 : lines);
            p->passes[p->npasses++] = vrk::nd::NdPass{axis, which, len, row_stride, group};
            const std::int64_t need = vrk::nd::scratch_elems(len, group);
            if (need > p->scratch_elems) p->scratch_elems = need;
        }
        row_stride *= len;
    }

    p->strided_first = strided_first_estimate(p);

    // Only forced buffering gathers routinely; the rare other gathers, every
    // gather of a thread-safe plan and those of threads beyond the first use
    // per-thread scratch.
    if ((flags & VREK_FLAG_128) || !(flags & VREK_FORCE_BUFFERED)) {
        p->scratch_elems = 0;
    } else if (p->scratch_elems > 0) {
        p->scratch = static_cast<vrek_complex*>(
            vrek_malloc(static_cast<std::size_t>(p->scratch_elems) * sizeof(vrek_complex)));
    }
    return p;
}

// Comparing by index is enough: both plans come from the same dims, so sub-plan k has the same
// length in each.
bool same_sub_plans(vreknd_plan a, vreknd_plan b) {
    if (a->nplans != b->nplans) return false;
    for (int k = 0; k < a->nplans; ++k)
        if (!vrk::cx::same_complex_plan(a->plans[k], b->plans[k])) return false;
    return true;
}

// MEASURE's sub-plans were timed one transform at a time; the plan they
// make is kept only if it runs the whole array clearly faster than the plan
// ESTIMATE makes.  The sub-plans kept are what wisdom then holds.
vreknd_plan create_measured(int rank, const int* n, int dir, int flags, const Arrays& arrays) {
    vreknd_plan measured = create(rank, n, dir, flags, arrays);
    if (!measured || !(flags & VREK_MEASURE)) return measured;
    vreknd_plan estimated = create(rank, n, dir, flags & ~(VREK_MEASURE | VREK_USE_WISDOM), arrays);
    if (estimated && same_sub_plans(measured, estimated)) {
        destroy(estimated);
        measure_pass_order(measured, arrays);
        return measured;
    }
    vreknd_plan kept = measured;
    {
        vrk::TimingArrays w(measured->total, arrays.in, arrays.istride, arrays.out, arrays.ostride);
        auto run = [&](vreknd_plan p) { vreknd(p, 1, w.in, w.istride, 0, w.out, w.ostride, 0); };
        kept = vrk::keep_faster(measured, estimated, run, destroy);
    }
    if (kept != measured && (flags & VREK_USE_WISDOM))
        for (int k = 0; k < kept->nplans; ++k) vrk::cx::remember_complex_plan(kept->plans[k], flags & kSubPlanFlags);
    measure_pass_order(kept, arrays);
    return kept;
}

// Leaves buf[2] unset; rank 2 keeps create() from reading it. The buffer may die with the caller,
// as create() copies the lengths.
const int* dims2(int nx, int ny, int (&buf)[3]) {
    buf[0] = nx;
    buf[1] = ny;
    return buf;
}

const int* dims3(int nx, int ny, int nz, int (&buf)[3]) {
    buf[0] = nx;
    buf[1] = ny;
    buf[2] = nz;
    return buf;
}

}  // namespace

extern "C" {

vreknd_plan vreknd_create_plan(int rank, const int* n, int dir, int flags) {
    return create_measured(rank, n, dir, flags, Arrays{nullptr, 0, nullptr, 0, false});
}

// ny is the contiguous axis and is transformed first.
vreknd_plan vrek2d_create_plan(int nx, int ny, int dir, int flags) {
    int buf[3];
    return vreknd_create_plan(2, dims2(nx, ny, buf), dir, flags);
}

vreknd_plan vrek3d_create_plan(int nx, int ny, int nz, int dir, int flags) {
    int buf[3];
    return vreknd_create_plan(3, dims3(nx, ny, nz, buf), dir, flags);
}

// The arrays reach the one-dimensional planner only for the innermost axis longer than 1, and only
// with unit strides; under VREK_MEASURE they also go to the timing arrays.
vreknd_plan vreknd_create_plan_specific(int rank, const int* n, int dir, int flags, vrek_complex* in,
                                        int istride, vrek_complex* out, int ostride) {
    return create_measured(rank, n, dir, flags, Arrays{in, istride, out, ostride, true});
}

vreknd_plan vrek2d_create_plan_specific(int nx, int ny, int dir, int flags, vrek_complex* in, int istride,
                                        vrek_complex* out, int ostride) {
    int buf[3];
    return vreknd_create_plan_specific(2, dims2(nx, ny, buf), dir, flags, in, istride, out, ostride);
}

vreknd_plan vrek3d_create_plan_specific(int nx, int ny, int nz, int dir, int flags, vrek_complex* in,
                                        int istride, vrek_complex* out, int ostride) {
    int buf[3];
    return vreknd_create_plan_specific(3, dims3(nx, ny, nz, buf), dir, flags, in, istride, out, ostride);
}

void vreknd_destroy_plan(vreknd_plan plan) {
    if (plan) destroy(plan);
}

void vreknd_print_plan(vreknd_plan plan) {
    if (!plan) {
        std::printf("(null nd plan)\n");
        return;
    }
    std::printf("nd plan ");
    for (int k = 0; k < plan->rank; ++k) std::printf("%s%lld", k ? "x" : "", static_cast<long long>(plan->dims[k]));
    std::printf(", %s, %s", plan->dir == VREK_FORWARD ? "forward" : "backward",
                (plan->flags & VREK_IN_PLACE) ? "in place" : "out of place");
    if (plan->flags & VREK_NO_BATCHING) std::printf(", one transform at a time");
    if (plan->flags & VREK_FLAG_128) std::printf(", thread-safe");
    std::printf(", threads: %d\n", plan->threads);
    if (plan->npasses == 0) {
        std::printf("  every dimension has length 1: a copy\n");
        return;
    }
    std::printf("  passes:");
    for (int k = 0; k < plan->npasses; ++k)
        std::printf("%s axis %d (n = %lld)", k ? "," : "", plan->passes[k].axis,
                    static_cast<long long>(plan->passes[k].n));
    if (plan->strided_first)
        std::printf("\n  out of place: axis %d first, from the input into the output, then axis %d in place",
                    plan->passes[1].axis, plan->passes[0].axis);
    std::int64_t group = 1;
    for (int k = 0; k < plan->npasses; ++k)
        if (plan->passes[k].group > group) group = plan->passes[k].group;
    if (plan->flags & VREK_FORCE_BUFFERED)
        std::printf("\n  every strided line gathered, up to %lld at a time, into ", static_cast<long long>(group));
    else
        std::printf("\n  lines transformed where they lie; gathered, up to %lld at a time, only where a stride "
                    "exceeds the int range, into ",
                    static_cast<long long>(group));
    if (!plan->scratch)
        std::printf("per-thread scratch\n");
    else
        std::printf("%lld elements of plan scratch\n", static_cast<long long>(plan->scratch_elems));
    for (int k = 0; k < plan->nplans; ++k) {
        std::printf("  sub-plan %d:\n", k + 1);
        std::fflush(stdout);
        vrek_print_plan(plan->plans[k]);
    }
}

}  // extern "C"
