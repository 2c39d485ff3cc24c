// Planning of one-dimensional real plans, their wisdom ("real" entries) and
// their description.  The structure follows from n alone; what the planner
// chooses is how many lines go through the complex sub-plan per call, and
// the sub-plan itself comes from the complex planner.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "complex/planner.h"
#include "composed_choice.h"
#include "real_plan.h"
#include "recipe_cost.h"
#include "split.h"
#include "timing_arrays.h"
#include <vrek/rvrek.h>
#include "wisdom_store.h"

extern "C" {
void (*rvrek_plan_hook)(rvrek_plan plan) = nullptr;
}

namespace vrk::real {

LineKernel line_kernel(std::int64_t n, int dir) {
    auto none = [](std::int64_t, int) -> LineKernel { return {}; };  // the portable code has no line kernels
    return cx::kernels_for_cpu(+none, avx2_line_kernel, avx512vl_line_kernel, n, dir);
}

namespace {

constexpr const char* kWisdomKind = "real";
constexpr const char* kHalfName = "rhalf";
constexpr const char* kPairedName = "rpair";

// Flags that change which plan is best: only these key the wisdom.
constexpr int kWisdomFlagMask = VREK_NO_BATCHING;
// Flags passed on to the complex sub-plan (always run out of place).
constexpr int kSubFlagMask = VREK_MEASURE | VREK_USE_WISDOM | VREK_FLAG_128 | VREK_NO_BATCHING;

Algorithm algorithm_for(i64 n) { return n % 2 == 0 ? Algorithm::half_length : Algorithm::paired; }

i64 sub_length(Algorithm a, i64 n) { return a == Algorithm::half_length ? n / 2 : n; }

// A few lines per sub-plan call for short lines, where the call's fixed
// cost matters; one line where a line alone fills the cache.
i64 default_chunk(i64 len, int flags) {
    if (flags & VREK_NO_BATCHING) return 1;
    return std::clamp<i64>(2048 / len, 1, 8);
}

// rhalf(n, chunk) for even n; rpair(n, chunk, lines per complex transform)
// for odd n.  One transform at a time means chunk 1 and no pairing.
bool recipe_fits(int n, int flags, const Recipe& r, i64& chunk, i64& group) {
    const bool half = algorithm_for(n) == Algorithm::half_length;
    const bool alone = (flags & VREK_NO_BATCHING) != 0;
    if (r.name != (half ? kHalfName : kPairedName) || !r.children.empty() || r.params.size() != (half ? 2u : 3u))
        return false;
    if (r.params[0] != n || r.params[1] < 1 || r.params[1] > kMaxChunk || (alone && r.params[1] != 1)) return false;
    group = half ? 1 : r.params[2];
    if (!half && (group < 1 || group > 2 || (alone && group != 1))) return false;
    chunk = r.params[1];
    return true;
}

// What the planner builds without wisdom.
void default_structure(int n, int flags, i64& chunk, i64& group) {
    const Algorithm algorithm = algorithm_for(n);
    chunk = default_chunk(sub_length(algorithm, n), flags);
    group = (algorithm == Algorithm::paired && !(flags & VREK_NO_BATCHING)) ? 2 : 1;
}

Recipe structure_recipe(int n, i64 chunk, i64 group) {
    Recipe r;
    r.name = algorithm_for(n) == Algorithm::half_length ? kHalfName : kPairedName;
    r.params.push_back(n);
    r.params.push_back(chunk);
    if (algorithm_for(n) == Algorithm::paired) r.params.push_back(group);
    return r;
}

// Costs for the whole-recipe bound (recipe_cost.h): the split's work, the
// twiddles and the scratch of `chunk` sub-plan lines.  The complex sub-plan
// is an entry of its own and bounded there.
bool structure_cost(const Recipe& r, const RecipeCost*, std::size_t count, RecipeCost& c) {
    if (r.params.size() < 2 || count != 0) return false;
    const double n = static_cast<double>(r.params[0]), chunk = static_cast<double>(r.params[1]);
    const double len = r.name == kHalfName ? n / 2 : n;
    c.work = 6.0 * n;
    c.memory = len / 2 + chunk * len;
    return true;
}

bool validate_wisdom(const wisdom::Key& key, const Recipe& recipe) {
    i64 chunk, group, planned_chunk, planned_group;
    if (key.n < 1 || !recipe_fits(key.n, key.flags, recipe, chunk, group)) return false;
    default_structure(key.n, key.flags, planned_chunk, planned_group);
    return within_planned_cost(recipe, structure_recipe(key.n, planned_chunk, planned_group));
}

struct RegisterValidator {
    RegisterValidator() {
        register_node_cost(kHalfName, structure_cost);
        register_node_cost(kPairedName, structure_cost);
        wisdom::register_validator(kWisdomKind, validate_wisdom);
    }
} register_validator_at_start;

wisdom::Key key_for(int n, int dir, int flags) {
    return wisdom::make_key(kWisdomKind, n, dir, flags & kWisdomFlagMask);
}

// The structure wisdom holds for this problem, if any fits it.
void apply_wisdom(int n, int dir, int flags, i64& chunk, i64& group) {
    String text;
    if (!wisdom::lookup(key_for(n, dir, flags), text)) return;
    Recipe r;
    i64 c, g;
    if (!recipe_from_text(text, r) || !validate_wisdom(key_for(n, dir, flags), r) || !recipe_fits(n, flags, r, c, g))
        return;
    chunk = c;
    group = g;
}

void print_record(const PlanRecordBase* base) {
    describe(*reinterpret_cast<const RealPlan*>(base), 0);
}

}  // namespace

Recipe recipe_of(const RealPlan& p) { return structure_recipe(static_cast<int>(p.n), p.chunk, p.group); }

namespace {

// The plan of the given structure around sub (which it takes over), shown
// to the hook.
RealPlan* assemble(int n, int dir, int flags, i64 chunk, i64 group, vrek_plan sub) {
    const Algorithm algorithm = algorithm_for(n);
    RealPlan* p = make_object<RealPlan>();
    p->base.pub = {n, 1, dir, flags};
    p->base.kind = PlanKind::real1d;
    p->base.print = print_record;
    p->base.threads = threads::count_in_force();
    p->algorithm = algorithm;
    p->n = n;
    p->len = sub_length(algorithm, n);
    p->chunk = chunk;
    p->group = group;
    p->sub = sub;
    p->twiddle = nullptr;
    p->split_twiddle = nullptr;
    p->scratch = nullptr;
    const LineKernel line = line_kernel(n, dir);
    p->line = line.fn;
    p->line_form = line.form;
    p->line_batches = line.batches;
    if (algorithm == Algorithm::half_length) {
        const i64 count = p->len / 2 + 1;
        p->twiddle = static_cast<cx::C*>(vrek_malloc(sizeof(cx::C) * count));
        for (i64 k = 0; k < count; ++k) p->twiddle[k] = cx::unit_root(dir * k, n);
        if (have_avx2_split() && !one_buffer(*p)) p->split_twiddle = make_split_twiddles(p->twiddle, p->len);
    }
    if (!thread_safe(*p))
        p->scratch = static_cast<vrek_complex*>(vrek_malloc(scratch_bytes(*p)));

    if (void (*hook)(rvrek_plan) = rvrek_plan_hook) hook(handle_of(p));
    return p;
}

// Called only on unit strides, so its scratch can skip the strided block.
vrek_plan make_sub_plan(int n, int dir, int flags) {
    return cx::create_complex_plan(static_cast<int>(sub_length(algorithm_for(n), n)), dir, flags & kSubFlagMask,
                                   nullptr, 0, nullptr, 0, true);
}

// The measured sub-plan was timed alone; around it the real plan is kept
// only if it runs a real line clearly faster than the estimated one.
RealPlan* keep_faster_than_estimate(RealPlan* measured, int dir, int flags) {
    const int n = static_cast<int>(measured->n);
    vrek_plan sub = make_sub_plan(n, dir, flags & ~(VREK_MEASURE | VREK_USE_WISDOM));
    if (!sub) return measured;
    if (cx::same_complex_plan(sub, measured->sub)) {
        vrek_destroy_plan(sub);
        return measured;
    }
    RealPlan* estimated = assemble(n, dir, flags, measured->chunk, measured->group, sub);
    // A line of n reals in and one out, each within (n + 1) / 2 complex values.
    TimingArrays arrays((n + 1) / 2, nullptr, 0, nullptr, 0);
    double* in = reinterpret_cast<double*>(arrays.in);
    double* out = reinterpret_cast<double*>(arrays.out);
    auto run = [&](RealPlan* p) { rvrek(handle_of(p), 1, in, 1, n, out, 1, n); };
    RealPlan* kept = keep_faster(measured, estimated, run, destroy_plan);
    if (kept == estimated && (flags & VREK_USE_WISDOM)) cx::remember_complex_plan(kept->sub, flags & kSubFlagMask);
    return kept;
}

}  // namespace

RealPlan* create_plan(int n, int dir, int flags) {
    if (n < 1 || (dir != VREK_FORWARD && dir != VREK_BACKWARD)) return nullptr;
    i64 chunk, group;
    default_structure(n, flags, chunk, group);
    if (flags & VREK_USE_WISDOM) apply_wisdom(n, dir, flags, chunk, group);
    vrek_plan sub = make_sub_plan(n, dir, flags);
    if (!sub) return nullptr;
    RealPlan* p = assemble(n, dir, flags, chunk, group, sub);
    if (flags & VREK_MEASURE) p = keep_faster_than_estimate(p, dir, flags);

    if ((flags & VREK_USE_WISDOM) && (flags & VREK_MEASURE))
        wisdom::record(key_for(n, dir, flags), recipe_to_text(recipe_of(*p)));
    return p;
}

void destroy_plan(RealPlan* p) {
    if (!p) return;
    vrek_destroy_plan(p->sub);
    vrek_free(p->twiddle);
    vrek_free(p->split_twiddle);
    vrek_free(p->scratch);
    p->base.kind = PlanKind{0};
    destroy_object(p);
}

RealPlan& checked(vrek_plan handle, const char* caller) {
    char msg[160];
    if (!handle) {
        std::snprintf(msg, sizeof msg, "%s: null plan\n", caller);
        vrek_die(msg);
    }
    if (record_of(handle)->kind != PlanKind::real1d) {
        std::snprintf(msg, sizeof msg, "%s: not a real one-dimensional plan (a complex plan?)\n", caller);
        vrek_die(msg);
    }
    return *reinterpret_cast<RealPlan*>(handle);
}

void describe(const RealPlan& p, int indent) {
    const char* dir = p.base.pub.dir == VREK_FORWARD ? "REAL_TO_COMPLEX" : "COMPLEX_TO_REAL";
    std::printf("%*sreal plan n = %lld, %s: %s, threads: %d\n", indent, "", static_cast<long long>(p.n), dir,
                recipe_to_text(recipe_of(p)).c_str(), p.base.threads);
    if (p.algorithm == Algorithm::half_length)
        std::printf("%*s  complex transform of n/2 = %lld points on pairs of reals, split with %lld direct twiddles\n",
                    indent, "", static_cast<long long>(p.len), static_cast<long long>(p.len / 2 + 1));
    else if (p.group == 2)
        std::printf("%*s  complex transform of %lld points on two lines at once (real and imaginary part)\n", indent,
                    "", static_cast<long long>(p.len));
    else
        std::printf("%*s  complex transform of %lld points on one line (zero imaginary part)\n", indent, "",
                    static_cast<long long>(p.len));
    if (p.line)
        std::printf("%*s  %s (%s)\n", indent, "",
                    line_by_line(p, 2) ? "contiguous half-complex lines: one call of the line kernel each"
                                       : "a lone contiguous half-complex line: one call of the line kernel",
                    p.line_form);
    std::printf("%*s  up to %lld complex transforms per sub-plan call; scratch of %lld complex values %s\n", indent, "",
                static_cast<long long>(p.chunk),
                static_cast<long long>(scratch_elems(p)),
                thread_safe(p) ? "per-thread (thread-safe)" : "owned by the plan");
    std::printf("%*s  complex sub-plan:\n", indent, "");
    std::fflush(stdout);
    vrek_print_plan(p.sub);
}

}  // namespace vrk::real
