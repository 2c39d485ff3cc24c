// Timing alternatives so that the choice survives a noisy machine: each is
// warmed up, then all are timed in rounds, interleaved (the order rotates
// from round to round, so that a burst of noise hits them alike), each round
// long enough to read the clock well and, for runs shorter than a round,
// after one untimed run that brings the alternative's tables and buffers
// back into the caches (a plan called over and over finds them there; a
// cold call favours plans of fewer passes that are slower warm).  An
// alternative's figure is its fastest round: noise only ever adds time.
// Alternatives far slower than the best drop out after the first round,
// those clearly slower after a few rounds, and the rounds stop when the
// budget is spent (but never before the minimum number of rounds) or when
// only one alternative is left.
#pragma once

#include <algorithm>
#include <chrono>

#include "memory.h"

namespace vrk {

struct TimingBudget {
    // All rounds together, after the warm-up, last about this many runs of
    // the first alternative, and at least least_seconds.
    double runs = 16.0;
    double least_seconds = 7.5e-4;
    double most_seconds = 0.06;  // long runs: the minimum of rounds decides within this
    int min_rounds = 3;
    int long_min_rounds = 2;  // the same for runs longer than kLongRunSeconds
    int max_rounds = 9;
    double round_seconds = 5e-5;  // least length of one alternative's round
    double drop_factor = 1.3;     // after min_rounds, slower than this times the best: dropped
    double early_drop_factor = 1.6;  // the same after the first round
    // Least span of the rounds that confirm a change from the preferred
    // alternative (fastest_alternative), for choices that slow stretches of
    // the machine can turn (see kConfirmSpanSeconds).
    double confirm_span_seconds = 0.0;
};

// Runs that take longer than this read the clock well on their own: their
// warm-up counts as a first reading, and fewer rounds suffice.
constexpr double kLongRunSeconds = 2.5e-4;

inline double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// run(i, reps) runs alternative i reps times.  Returns the best time per run
// of each alternative (alternatives that dropped out keep the best they had;
// `keep`, the one the others must beat, never drops out).
template <class Run>
Vector<double> time_interleaved(int count, Run&& run, const TimingBudget& budget, int keep = -1) {
    Vector<double> best(static_cast<std::size_t>(count), 1e300);
    Vector<int> reps(static_cast<std::size_t>(count), 1);
    Vector<char> alive(static_cast<std::size_t>(count), 1);
    Vector<char> warm_each_round(static_cast<std::size_t>(count), 0);
    // Warm-up: caches, first touch of scratch, and the length of one run.
    for (int i = 0; i < count; ++i) {
        double t0 = seconds_now();
        run(i, 1);
        double single = seconds_now() - t0;
        // The first run paid for the first touch of the plan's scratch and
        // the arrays and for tables no cache held yet (a 4096-point run took
        // seven times its warm time, which made its rounds single cold
        // calls): a short one is timed again, warm.
        if (single < kLongRunSeconds) {
            t0 = seconds_now();
            run(i, 1);
            single = seconds_now() - t0;
        }
        single = std::max(single, 1e-9);
        // Rounds of a few calls; longer runs leave the caches on their own.
        warm_each_round[i] = single < budget.round_seconds;
        best[i] = single;  // a first reading, replaced by any faster round
        while (reps[i] < 100000 && single * reps[i] < budget.round_seconds) reps[i] *= 2;
    }
    const double seconds = std::max(budget.least_seconds, std::min(budget.most_seconds, budget.runs * best[0]));
    const int min_rounds = best[0] > kLongRunSeconds ? budget.long_min_rounds : budget.min_rounds;
    const double start = seconds_now();
    for (int round = 0; round < budget.max_rounds; ++round) {
        if (round >= min_rounds && seconds_now() - start > seconds) break;
        for (int k = 0; k < count; ++k) {
            const int i = (k + round) % count;
            if (!alive[i]) continue;
            if (warm_each_round[i]) run(i, 1);
            const double t0 = seconds_now();
            run(i, reps[i]);
            best[i] = std::min(best[i], (seconds_now() - t0) / reps[i]);
        }
        const double factor = round + 1 >= min_rounds ? budget.drop_factor : budget.early_drop_factor;
        const double fastest = *std::min_element(best.begin(), best.end());
        int still = 0;
        for (int i = 0; i < count; ++i) {
            if (i != keep && best[i] > factor * fastest) alive[i] = 0;
            still += alive[i];
        }
        if (still < 2) break;  // nothing left to compare
    }
    return best;
}

// The fastest alternative, but `preferred` unless another beats it by more
// than `margin` (a fraction): a near tie is noise, not a reason to change.
inline int pick_fastest(const Vector<double>& times, int preferred, double margin = 0.02) {
    int best = preferred;
    for (int i = 0; i < static_cast<int>(times.size()); ++i)
        if (times[i] < times[best]) best = i;
    return times[best] < (1.0 - margin) * times[preferred] ? best : preferred;
}

// A shared machine has stretches of a few milliseconds in which the
// caches are contended and plans of fewer passes over memory run faster than
// they do otherwise (a radix-8 chain of 4096 then beat the radix-4 chain
// that is a tenth faster the rest of the time).  A stretch can cover all the
// first rounds; confirming rounds that span longer than one give each
// alternative a fastest round from outside it.
constexpr double kConfirmSpanSeconds = 6e-3;
// Runs shorter than this are spared the span, so that small sizes, planned
// by the hundred (the test programs plan every size), keep their planning
// time; their data stay within the first-level cache.  So are wins by more
// than the fraction below: a stretch turned the 4096 choice by less than a
// fifth.
constexpr double kConfirmSpanFromSeconds = 4e-6;
constexpr double kConfirmSpanUpToWin = 0.25;

// Times the alternatives and picks one, as the two functions above do.  An
// alternative that beats `preferred` must beat it again in rounds of their
// own, as many for long runs (whose memory traffic meets the most noise from
// other cores) and spanning budget.confirm_span_seconds: noise that favoured
// it once rarely does so twice, or for that long.
template <class Run>
int fastest_alternative(int count, Run&& run, int preferred, const TimingBudget& budget = {}) {
    if (count < 2) return 0;
    const Vector<double> times = time_interleaved(count, run, budget, preferred);
    const int best = pick_fastest(times, preferred);
    if (best == preferred) return best;
    const int pair[2] = {preferred, best};
    auto duel = [&](int i, int reps) { run(pair[i], reps); };
    TimingBudget again = budget;
    again.least_seconds /= 2;
    if (budget.confirm_span_seconds > 0 && times[preferred] >= kConfirmSpanFromSeconds &&
        times[best] > (1.0 - kConfirmSpanUpToWin) * times[preferred]) {
        again.least_seconds = std::max(again.least_seconds, budget.confirm_span_seconds);
        again.max_rounds = 1 << 20;  // the span ends them
    }
    again.long_min_rounds = again.min_rounds;
    return pick_fastest(time_interleaved(2, duel, again, 0), 0) == 1 ? best : preferred;
}

}  // namespace vrk
