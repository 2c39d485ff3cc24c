// Planning.  MEASURE times its candidates through the public vrek(), which
// lives in another file, so that what is timed is exactly what callers run.
#include "planner.h"

#include <chrono>

#include "candidates.h"
#include "complex_plan.h"
#include "recipe_cost.h"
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

// Where candidates are timed: the caller's arrays, or arrays of our own.
struct Bench {
    vrek_complex* in;
    vrek_complex* out;
    int istride, ostride;
    vrek_complex* owned = nullptr;
};

Bench make_bench(int n, vrek_complex* in, int istride, vrek_complex* out, int ostride) {
    Bench b{in, out, istride, ostride};
    if (!in || istride < 1 || (out && ostride < 1)) {
        b.owned = static_cast<vrek_complex*>(vrek_malloc(2 * static_cast<std::size_t>(n) * sizeof(vrek_complex)));
        b.in = b.owned;
        b.out = b.owned + n;
        b.istride = b.ostride = 1;
    }
    // Deterministic, ordinary values: no denormals, nothing drawn from rand().
    for (long long j = 0; j < n; ++j) b.in[j * b.istride] = {0.25 + 0.001 * static_cast<double>(j % 97), -0.5};
    return b;
}

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double time_calls(vrek_plan p, const Bench& b, int reps) {
    const int n = p->n;
    double start = seconds_now();
    for (int r = 0; r < reps; ++r) vrek(p, 1, b.in, b.istride, n * b.istride, b.out, b.ostride, n * b.ostride);
    return (seconds_now() - start) / reps;
}

// Best time per call; gives up early on a candidate far slower than the best.
double time_candidate(vrek_plan p, const Bench& b, double best_so_far) {
    constexpr double kRoundSeconds = 2e-5;
    double first = time_calls(p, b, 1);  // also warms the caches
    if (first > 8.0 * best_so_far) return first;
    double single = first;
    int reps = 1;
    while (reps < 100000 && single * reps < kRoundSeconds) reps *= 2;
    double best = time_calls(p, b, reps);
    const int rounds = single > 1e-3 ? 0 : 2;  // long transforms: the budget is spent
    for (int round = 0; round < rounds && best < 4.0 * best_so_far; ++round) {
        double t = time_calls(p, b, reps);
        if (t < best) best = t;
    }
    return best;
}

ComplexPlan* measure(int n, int dir, int flags, vrek_complex* in, int istride, vrek_complex* out, int ostride,
                     bool unit_stride) {
    const int limit = n >= (1 << 18) ? 4 : 8;
    Vector<Recipe> candidates;
    // Only what wisdom would accept back may be chosen and recorded.
    for (Recipe& r : candidate_recipes(n, limit))
        if (candidates.empty() || within_planned_cost(r, candidates[0])) candidates.push_back(static_cast<Recipe&&>(r));
    if (candidates.size() == 1) return build_plan(candidates[0], dir, flags, unit_stride);
    Bench bench = make_bench(n, in, istride, out, ostride);
    // Losers are destroyed only at the end, so no two candidates share an address.
    Vector<ComplexPlan*> built;
    ComplexPlan* best = nullptr;
    double best_time = 1e300;
    for (const Recipe& r : candidates) {
        ComplexPlan* p = build_plan(r, dir, flags, unit_stride);
        if (!p) continue;
        built.push_back(p);
        double t = time_candidate(reinterpret_cast<vrek_plan>(p), bench, best_time);
        if (t < best_time) {
            best_time = t;
            best = p;
        }
    }
    for (ComplexPlan* p : built)
        if (p != best) destroy_plan_record(p);
    vrek_free(bench.owned);
    return best;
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

vrek_plan create_complex_plan(int n, int dir, int flags, vrek_complex* in, int istride, vrek_complex* out,
                              int ostride, bool unit_stride) {
    if (n < 1 || (dir != VREK_FORWARD && dir != VREK_BACKWARD)) return nullptr;
    const bool wise = (flags & VREK_USE_WISDOM) != 0;
    wisdom::Key key = wisdom::make_key("cplx", n, dir, flags & kWisdomFlagBits);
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
