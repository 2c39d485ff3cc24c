// Timing alternatives so that the choice survives a noisy machine: each is
// warmed up, then all are timed in rounds, interleaved (the order rotates
// from round to round, so that a burst of noise hits them alike), each round
// long enough to read the clock well and, for short runs, after one untimed
// run that brings the alternative's tables and buffers back into the caches
// (a plan called over and over finds them there; a cold call favours plans
// of fewer passes that are slower warm).  An alternative's figure is its
// fastest round: noise only ever adds time.  Alternatives far slower than
// the best drop out after the first round, those clearly slower after a few
// rounds, and the rounds stop when the budget is spent (but never before
// the minimum number of rounds).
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
};

// Runs that take longer than this read the clock well on their own: their
// warm-up counts as a first reading, and fewer rounds suffice.
constexpr double kLongRunSeconds = 2.5e-4;

inline double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The time of one run of alternative i.  The first run pays for the first
// touch of the plan's scratch and the arrays and for tables that no cache
// holds yet (a 4096-point run took seven times its warm time), so a short
// one is timed again, warm; a long one is its own reading.
template <class Run>
double warm_single_run(Run& run, int i) {
    double t0 = seconds_now();
    run(i, 1);
    double single = seconds_now() - t0;
    if (single < kLongRunSeconds) {
        t0 = seconds_now();
        run(i, 1);
        single = seconds_now() - t0;
    }
    return std::max(single, 1e-9);
}

// Calls per round for a run of `single` seconds.
inline int reps_for(double single, const TimingBudget& budget) {
    int reps = 1;
    while (reps < 100000 && single * reps < budget.round_seconds) reps *= 2;
    return reps;
}

// run(i, reps) runs alternative i reps times.  Returns the best time per run
// of each alternative (alternatives that dropped out keep the best they had;
// `keep`, the one the others must beat, never drops out).
template <class Run>
Vector<double> time_interleaved(int count, Run&& run, const TimingBudget& budget, int keep = -1) {
    Vector<double> best(static_cast<std::size_t>(count), 1e300);
    Vector<int> reps(static_cast<std::size_t>(count), 1);
    Vector<char> alive(static_cast<std::size_t>(count), 1);
    Vector<char> short_run(static_cast<std::size_t>(count), 0);
    // Warm-up: caches, first touch of scratch, and the length of one run.
    for (int i = 0; i < count; ++i) {
        const double single = warm_single_run(run, i);
        short_run[i] = single < kLongRunSeconds;
        best[i] = single;  // a first reading, replaced by any faster round
        reps[i] = reps_for(single, budget);
    }
    const double seconds = std::max(budget.least_seconds, std::min(budget.most_seconds, budget.runs * best[0]));
    const int min_rounds = best[0] > kLongRunSeconds ? budget.long_min_rounds : budget.min_rounds;
    const double start = seconds_now();
    for (int round = 0; round < budget.max_rounds; ++round) {
        if (round >= min_rounds && seconds_now() - start > seconds) break;
        for (int k = 0; k < count; ++k) {
            const int i = (k + round) % count;
            if (!alive[i]) continue;
            if (short_run[i]) run(i, 1);
            const double t0 = seconds_now();
            run(i, reps[i]);
            best[i] = std::min(best[i], (seconds_now() - t0) / reps[i]);
        }
        const double factor = round + 1 >= min_rounds ? budget.drop_factor : budget.early_drop_factor;
        const double fastest = *std::min_element(best.begin(), best.end());
        for (int i = 0; i < count; ++i)
            if (i != keep && best[i] > factor * fastest) alive[i] = 0;
    }
    return best;
}

// The fastest alternative, but `preferred` unless another beats it by more
// than `margin` (a fraction): a near tie is noise, not a reason to change.
constexpr double kChangeMargin = 0.02;
inline int pick_fastest(const Vector<double>& times, int preferred, double margin = kChangeMargin) {
    int best = preferred;
    for (int i = 0; i < static_cast<int>(times.size()); ++i)
        if (times[i] < times[best]) best = i;
    return times[best] < (1.0 - margin) * times[preferred] ? best : preferred;
}

// Paired rounds of two alternatives decide by the median of at least this
// many ratios.
constexpr int kPairedMinRounds = 5;

// The median over rounds of b's time per run over a's, each round timing
// both back to back (each first in turn), warm as in time_interleaved().  A
// ratio within one round is immune to the machine's speed drifting between
// rounds, and the median to a burst of noise in a few: the fastest round of
// each alone let one quiet round of b outweigh all the others.
template <class Run>
double paired_ratio(Run&& run, int a, int b, const TimingBudget& budget) {
    const int alt[2] = {a, b};
    double single[2];
    int reps[2];
    for (int k = 0; k < 2; ++k) {
        single[k] = warm_single_run(run, alt[k]);
        reps[k] = reps_for(single[k], budget);
    }
    const bool short_runs = single[0] < kLongRunSeconds && single[1] < kLongRunSeconds;
    const double seconds = std::max(budget.least_seconds, std::min(budget.most_seconds, budget.runs * single[0]));
    const int min_rounds = short_runs ? kPairedMinRounds : budget.min_rounds;
    Vector<double> ratios;
    const double start = seconds_now();
    for (int round = 0; round < std::max(budget.max_rounds, min_rounds); ++round) {
        if (round >= min_rounds && seconds_now() - start > seconds) break;
        double t[2];
        for (int j = 0; j < 2; ++j) {
            const int k = (j + round) % 2;
            if (short_runs) run(alt[k], 1);
            const double t0 = seconds_now();
            run(alt[k], reps[k]);
            t[k] = (seconds_now() - t0) / reps[k];
        }
        ratios.push_back(t[1] / t[0]);
    }
    // The upper median where the count is even: a tie favours a.
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// Times the alternatives and picks one, as the functions above do.  An
// alternative that beats `preferred` by more than the margin must beat it
// again in paired rounds of their own (the median of their ratios): a burst
// of noise that favoured it once rarely does so in most rounds.
template <class Run>
int fastest_alternative(int count, Run&& run, int preferred, const TimingBudget& budget = {}) {
    if (count < 2) return 0;
    const int best = pick_fastest(time_interleaved(count, run, budget, preferred), preferred);
    if (best == preferred) return best;
    TimingBudget again = budget;
    again.least_seconds /= 2;
    return paired_ratio(run, preferred, best, again) < 1.0 - kChangeMargin ? best : preferred;
}

}  // namespace vrk
