// The one-dimensional entry points of rvrek.h.
#include <climits>

#include "real_plan.h"
#include <vrek/rvrek.h>

using namespace vrk::real;


extern "C" {

// Gives C callers handles to RealPlan records and runs transforms through them. Creation returns a
// pointer to the record's public part, and later calls get the record back through checked.
// Execution validates its arguments, settles which array is written, then uses the line kernel
// directly or lets split_lines share the lines among the plan's threads.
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
    // Returns before the array tests, so an empty batch may come with null arrays.
    if (howmany == 0) return;
    if (!in) vrek_die("rvrek: null input array\n");
    // A null out also means in place. The output stride and distance are then replaced by the
    // input's.
    if (!out || (p.base.pub.flags & VREK_IN_PLACE)) {
        out = in;
        ostride = istride;
        odist = idist;
    }
    // One contiguous line: one call, without the engine's scratch or threads.
    if (howmany == 1 && istride == 1 && ostride == 1 && line_by_line(p, 1)) {
        p.line(in, out);
        return;
    }
    const i64 n = p.n;
    const i64 is = istride, id = idist, os = ostride, od = odist;
    const bool fwd = p.base.pub.dir == VREK_FORWARD;
    // Each part starts at its own first line: with idist 8, first = 16 reads from in + 128.
    split_lines(p, howmany, in, out, [&](i64 first, i64 count, vrek_complex* scratch) {
        if (fwd)
            forward(p, count, in + first * id, is, id, HalfComplexSink{out + first * od, os, od, n}, scratch);
        else
            backward(p, count, HalfComplexSource{in + first * id, is, id, n}, out + first * od, os, od, scratch);
    });
}

void rvrek_one(rvrek_plan plan, double* in, double* out) {
    const RealPlan& p = checked(plan, "rvrek_one");
    rvrek(plan, 1, in, 1, static_cast<int>(p.n), out, 1, static_cast<int>(p.n));
}

void rvrek_print_plan(rvrek_plan plan) { describe(checked(plan, "rvrek_print_plan"), 0); }

}  // extern "C"
