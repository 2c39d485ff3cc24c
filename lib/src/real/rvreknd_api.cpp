// The multi-dimensional transform entry points of rvrek.h.
#include <cstdio>

#include "real_nd.h"

using namespace vrk::real;

namespace {

// Checks a multi-dimensional call before the transform runs: the handle first, then the plan's
// direction, then the batch size and input array, each failure ending the program with a message.
// An empty batch passes with a null input and does no work. The single-transform calls go through
// the batched ones and so get the same checks.
void check_call(int howmany, const void* in, const char* caller) {
    char msg[128];
    if (howmany < 0) {
        std::snprintf(msg, sizeof msg, "%s: negative howmany\n", caller);
        vrek_die(msg);
    }
    if (howmany > 0 && !in) {
        std::snprintf(msg, sizeof msg, "%s: null input array\n", caller);
        vrek_die(msg);
    }
}

}  // namespace

extern "C" {

void rvreknd_real_to_complex(rvreknd_plan plan, int howmany, double* in, int istride, int idist, vrek_complex* out,
                             int ostride, int odist) {
    rvreknd_plan_struct& p = checked_nd(plan, "rvreknd_real_to_complex");
    // Direction is fixed at creation, where both sub-plans and the buffers were made for it, so
    // one plan cannot serve both calls.
    if (p.dir != VREK_FORWARD) vrek_die("rvreknd_real_to_complex: the plan is a complex-to-real plan\n");
    check_call(howmany, in, "rvreknd_real_to_complex");
    if (howmany > 0) real_to_complex(p, howmany, in, istride, idist, out, ostride, odist);
}

void rvreknd_complex_to_real(rvreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist, double* out,
                             int ostride, int odist) {
    rvreknd_plan_struct& p = checked_nd(plan, "rvreknd_complex_to_real");
    if (p.dir != VREK_BACKWARD) vrek_die("rvreknd_complex_to_real: the plan is a real-to-complex plan\n");
    check_call(howmany, in, "rvreknd_complex_to_real");
    if (howmany > 0) complex_to_real(p, howmany, in, istride, idist, out, ostride, odist);
}

void rvreknd_one_real_to_complex(rvreknd_plan plan, double* in, vrek_complex* out) {
    // With one transform there is no second one for a distance to reach, so 1 merely fills the
    // argument.
    rvreknd_real_to_complex(plan, 1, in, 1, 1, out, 1, 1);
}

void rvreknd_one_complex_to_real(rvreknd_plan plan, vrek_complex* in, double* out) {
    rvreknd_complex_to_real(plan, 1, in, 1, 1, out, 1, 1);
}

}  // extern "C"
