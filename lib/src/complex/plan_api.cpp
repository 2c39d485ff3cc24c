// The C entry points that create, destroy and print one-dimensional plans.
#include <cstdio>

#include "complex_plan.h"
#include "engine.h"
#include "planner.h"
#include "wisdom_store.h"

extern "C" {
// Null means no hook. The planner calls it for sub-engines, measured candidates and finished plans
// alike; a sub-engine's plan is destroyed as soon as the hook returns.
void (*vrek_plan_hook)(vrek_plan plan) = nullptr;
}

namespace {

bool valid_complex_wisdom(const vrk::wisdom::Key& key, const vrk::Recipe& recipe) {
    return (key.dir == VREK_FORWARD || key.dir == VREK_BACKWARD) && vrk::cx::acceptable_recipe(recipe, key.n);
}

// Registered here, in the file every program that creates plans links.
const bool registered = [] {
    // The tag must equal the one key_for() in planner.cpp puts in its keys.
    vrk::wisdom::register_validator("cplx", valid_complex_wisdom);
    return true;
}();

}  // namespace

extern "C" vrek_plan vrek_create_plan(int n, int dir, int flags) {
    (void)registered;
    // With null arrays, VREK_MEASURE times candidates on arrays of its own, so the zero strides
    // describe no caller data.
    return vrk::cx::create_complex_plan(n, dir, flags, nullptr, 0, nullptr, 0);
}

extern "C" vrek_plan vrek_create_plan_specific(int n, int dir, int flags, vrek_complex* in, int istride,
                                               vrek_complex* out, int ostride) {
    return vrk::cx::create_complex_plan(n, dir, flags, in, istride, out, ostride);
}

extern "C" void vrek_destroy_plan(vrek_plan plan) {
    if (!plan) return;
    vrk::cx::ComplexPlan* p = vrk::cx::complex_plan_of(plan);
    // With two references the count drops to 1 and the plan survives; the call that reaches 0
    // frees it.
    if (--p->pub.refcount > 0) return;
    vrk::cx::destroy_plan_record(p);
}

extern "C" void vrek_print_plan(vrek_plan plan) {
    if (!plan) {
        std::printf("(null plan)\n");
        return;
    }
    vrk::PlanRecordBase* base = vrk::record_of(plan);
    // Dispatches through the common record, so a record without a print function prints nothing.
    if (base->print) base->print(base);
}
