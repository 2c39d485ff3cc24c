// The one-dimensional entry points of rvrek.h.
#include <climits>

#include "real_plan.h"
#include <vrek/rvrek.h>

using namespace vrk::real;

namespace {

// Per-call scratch for thread-safe plans, the plan's own otherwise.
struct CallScratch {
    vrek_complex* p;
    bool owned;
    explicit CallScratch(const RealPlan& plan) : p(plan.scratch), owned(false) {
        if (!p) {
            p = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * scratch_elems(plan)));
            owned = true;
        }
    }
    ~CallScratch() {
        if (owned) vrek_free(p);
    }
    CallScratch(const CallScratch&) = delete;
    CallScratch& operator=(const CallScratch&) = delete;
};

}  // namespace

extern "C" {

rvrek_plan rvrek_create_plan(int n, int dir, int flags) {
    RealPlan* p = create_plan(n, dir, flags);
    return p ? handle_of(p) : nullptr;
}

// The arrays only serve planners that measure on them; this one does not.
rvrek_plan rvrek_create_plan_specific(int n, int dir, int flags, double*, int, double*, int) {
    return rvrek_create_plan(n, dir, flags);
}

void rvrek_destroy_plan(rvrek_plan plan) {
    if (!plan) return;
    destroy_plan(&checked(plan, "rvrek_destroy_plan"));
}

void rvrek(rvrek_plan plan, int howmany, double* in, int istride, int idist, double* out, int ostride, int odist) {
    const RealPlan& p = checked(plan, "rvrek");
    if (howmany < 0) vrek_die("rvrek: negative howmany\n");
    if (howmany == 0) return;
    if (!in) vrek_die("rvrek: null input array\n");
    if (!out || (p.base.pub.flags & VREK_IN_PLACE)) {
        out = in;
        ostride = istride;
        odist = idist;
    }
    CallScratch scratch(p);
    const i64 n = p.n;
    if (p.base.pub.dir == VREK_FORWARD)
        forward(p, howmany, in, istride, idist, HalfComplexSink{out, ostride, odist, n}, scratch.p);
    else
        backward(p, howmany, HalfComplexSource{in, istride, idist, n}, out, ostride, odist, scratch.p);
}

void rvrek_one(rvrek_plan plan, double* in, double* out) {
    const RealPlan& p = checked(plan, "rvrek_one");
    rvrek(plan, 1, in, 1, static_cast<int>(p.n), out, 1, static_cast<int>(p.n));
}

void rvrek_print_plan(rvrek_plan plan) { describe(checked(plan, "rvrek_print_plan"), 0); }

}  // extern "C"
