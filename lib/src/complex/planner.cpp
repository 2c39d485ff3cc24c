// Planning.  MEASURE times its candidates through the public vrek(), which
// lives in another file, so that what is timed is exactly what callers run.
#include "planner.h"

#include <algorithm>

#include "candidates.h"
#include "complex_plan.h"
#include "interleaved_timing.h"
#include "recipe_cost.h"
#include "timing_arrays.h"
#include "wisdom_store.h"

namespace vrk::cx {

namespace {

void show_to_hook(ComplexPlan* p) {
    void (*hook)(vrek_plan) = vrek_plan_hook;
    if (hook) hook(reinterpret_cast<vrek_plan>(p));
}

// Sub-engines reach the hook as plans of their own length and direction.
void visit_sub_engine(const Engine& e, void* context) {
    if (!vrek_plan_hook) return;
    int flags = *static_cast<const int*>(context) & ~VREK_IN_PLACE;
    Engine* held = const_cast<Engine*>(&e);
    retain_engine(held);
    ComplexPlan* p = make_plan_record(held, flags);
    show_to_hook(p);
    destroy_plan_record(p);
}

// A plan built from r; the hook sees its sub-plans and then the plan.
// A hook may run the plan on any strides, so it sees full scratch.
ComplexPlan* build_plan(const Recipe& r, int dir, int flags, bool unit_stride) {
    int context = flags;
    Engine* e = acquire_engine(r, dir, {visit_sub_engine, &context});
    if (!e) return nullptr;
    ComplexPlan* p = make_plan_record(e, flags, unit_stride && !vrek_plan_hook);
    show_to_hook(p);
    return p;
}

void run_calls(vrek_plan p, const TimingArrays& a, int reps) {
    const int n = p->n;
    for (int r = 0; r < reps; ++r) vrek(p, 1, a.in, a.istride, n * a.istride, a.out, a.ostride, n * a.ostride);
}

// The batch that the batching choice is timed on spans about this many bytes,
// more than a core's own cache holds, as the axes of a large array do.
constexpr long long kBatchSpanBytes = 1 << 20;

// Batches of short transforms may run in blocks
// of lanes (vectorised across transforms) or one transform at a time; which
// is faster depends on the recipe and the machine, so it is timed on a batch
// laid out as the axes of a multi-dimensional array are (distance 1 and a
// stride that spreads the batch beyond the core's cache; one transform after
// another for a plan called on unit strides only), and the plan keeps the
// faster.
void measure_batching(ComplexPlan* p) {
    const int n = p->pub.n, howmany = 2 * p->lanes, lanes = p->lanes;
    const long long spread = std::max<long long>(howmany, kBatchSpanBytes / (16LL * n));
    const int stride = p->unit_only ? 1 : static_cast<int>(spread), dist = p->unit_only ? n : 1;
    if (lanes < 2 || !runs_in_blocks(lanes, howmany, stride, stride)) return;
    const long long span = p->unit_only ? static_cast<long long>(n) * howmany : static_cast<long long>(n) * stride;
    auto* buf = static_cast<vrek_complex*>(vrek_malloc(2 * static_cast<std::size_t>(span) * sizeof(vrek_complex)));
    vrek_complex* in = buf;
    vrek_complex* out = buf + span;
    fill_ordinary(in, span);
    vrek_plan handle = reinterpret_cast<vrek_plan>(p);
    auto run = [&](int i, int reps) {
        p->lanes = i == 0 ? lanes : 1;
        for (int r = 0; r < reps; ++r) vrek(handle, howmany, in, stride, dist, out, stride, dist);
    };
    // Two alternatives, each a batch of several transforms: fewer runs decide.
    TimingBudget budget;
    budget.runs = 6.0;
    budget.least_seconds /= 3;
    p->lanes = fastest_alternative(2, run, 0, budget) == 0 ? lanes : 1;
    vrek_free(buf);
}

ComplexPlan* measure(int n, int dir, int flags, vrek_complex* in, int istride, vrek_complex* out, int ostride,
                     bool unit_stride) {
    const int limit = n >= (1 << 18) ? 4 : 8;
    Vector<Recipe> candidates;
    // Only what wisdom would accept back may be chosen and recorded; the
    // estimate comes first and is always among them.
    for (Recipe& r : candidate_recipes(n, limit))
        if (candidates.empty() || within_planned_cost(r, candidates[0])) candidates.push_back(static_cast<Recipe&&>(r));
    // Every candidate is built before any is timed; losers are destroyed only
    // at the end, so no two candidates share an address.
    Vector<ComplexPlan*> built;
    for (const Recipe& r : candidates)
        if (ComplexPlan* p = build_plan(r, dir, flags, unit_stride)) built.push_back(p);
    if (built.empty()) return nullptr;
    ComplexPlan* best = built[0];
    if (built.size() > 1) {
        TimingArrays arrays(n, in, istride, out, ostride);
        auto run = [&](int i, int reps) { run_calls(reinterpret_cast<vrek_plan>(built[i]), arrays, reps); };
        // The estimate, built first, stays unless another is clearly faster.
        TimingBudget budget;
        budget.confirm_span_seconds = kConfirmSpanSeconds;
        best = built[fastest_alternative(static_cast<int>(built.size()), run, 0, budget)];
    }
    for (ComplexPlan* p : built)
        if (p != best) destroy_plan_record(p);
    measure_batching(best);
    return best;
}

wisdom::Key key_for(int n, int dir, int flags) {
    return wisdom::make_key("cplx", n, dir, flags & kWisdomFlagBits);
}

ComplexPlan* from_wisdom(const wisdom::Key& key, int dir, int flags, bool unit_stride) {
    String text;
    if (!wisdom::lookup(key, text)) return nullptr;
    Recipe r;
    if (!recipe_from_text(text, r) || !acceptable_recipe(r, key.n)) return nullptr;
    return build_plan(r, dir, flags, unit_stride);
}

}  // namespace

bool acceptable_recipe(const Recipe& r, long long n) {
    return recipe_solves(r, n) && within_planned_cost(r, estimate_recipe(n));
}

bool same_complex_plan(vrek_plan a, vrek_plan b) {
    const ComplexPlan* x = complex_plan_of(a);
    const ComplexPlan* y = complex_plan_of(b);
    return x->engine == y->engine && x->lanes == y->lanes;
}

void remember_complex_plan(vrek_plan p, int flags) {
    const ComplexPlan* c = complex_plan_of(p);
    wisdom::record(key_for(c->pub.n, c->pub.dir, flags), recipe_to_text(c->engine->recipe));
}

vrek_plan create_complex_plan(int n, int dir, int flags, vrek_complex* in, int istride, vrek_complex* out,
                              int ostride, bool unit_stride) {
    if (n < 1 || (dir != VREK_FORWARD && dir != VREK_BACKWARD)) return nullptr;
    const bool wise = (flags & VREK_USE_WISDOM) != 0;
    wisdom::Key key = key_for(n, dir, flags);
    ComplexPlan* p = wise ? from_wisdom(key, dir, flags, unit_stride) : nullptr;
    if (!p) {
        if (flags & VREK_MEASURE) {
            p = measure(n, dir, flags, in, istride, out, ostride, unit_stride);
            if (p && wise) wisdom::record(key, recipe_to_text(p->engine->recipe));
        } else {
            p = build_plan(estimate_recipe(n), dir, flags, unit_stride);
        }
    }
    return reinterpret_cast<vrek_plan>(p);
}

}  // namespace vrk::cx
