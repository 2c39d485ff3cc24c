// Plans composed of one-dimensional sub-plans (multi-dimensional plans, real
// plans) time those sub-plans alone, one transform on their own arrays: out
// of the context they run in.  So a MEASURE plan so composed is timed
// against the plan ESTIMATE composes, on the problem itself, and the faster
// kept: MEASURE never does worse than ESTIMATE.
#pragma once

#include "interleaved_timing.h"

namespace vrk {

// Each composed plan runs whole problems of many sub-plan calls: a couple of
// runs decide between two of them, since the measured one must then win
// again in rounds of their own to be kept.
constexpr double kComposedRuns = 2.0;

// measured or estimated, whichever run(plan) runs faster; on a near tie the
// estimated, as what MEASURE must never do worse than.  The other is
// destroyed.  A null estimated keeps measured.
template <class Plan, class Run, class Destroy>
Plan keep_faster(Plan measured, Plan estimated, Run run, Destroy destroy) {
    if (!estimated) return measured;
    Plan plans[2] = {measured, estimated};
    TimingBudget budget;
    budget.runs = kComposedRuns;
    budget.long_min_rounds = 1;
    auto runs = [&](int i, int reps) {
        for (int r = 0; r < reps; ++r) run(plans[i]);
    };
    const int kept = fastest_alternative(2, runs, 1, budget);
    destroy(plans[1 - kept]);
    return plans[kept];
}

}  // namespace vrk
