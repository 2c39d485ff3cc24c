#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace report {

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

void calibrate(Entry& e, const Protocol& p) {
    e.timed->warm_up();
    long reps = 1;
    for (;;) {
        const double t = e.timed->run(reps);
        if (t >= p.min_sample_seconds) break;
        // Aim a little past the minimum; at least double when t is tiny.
        const double want = p.min_sample_seconds * 1.25 / std::max(t, 1e-9);
        // With a 0.02 s minimum, a run of 0.004 s at 1 rep asks for 6.25 and gets 7. Growth per
        // step stays between 2 and about 100 times.
        reps = std::max(reps * 2, static_cast<long>(std::ceil(reps * std::min(want, 100.0))));
    }
    e.reps = reps;
}

void measure_interleaved(std::vector<Entry>& entries, const Protocol& p) {
    for (Entry& e : entries) {
        calibrate(e, p);
        e.timed->restart();
    }
    // The first entry of a round runs after a switch of placement, and
    // read 6% slower than the same plan sampled second; one untimed call
    // before each sample took half of that, and odd rounds go through the
    // entries backwards, so that no entry always comes first.
    for (int s = 0; s < p.samples; ++s)
        for (std::size_t k = 0; k < entries.size(); ++k) {
            Entry& e = entries[s % 2 ? entries.size() - 1 - k : k];
            e.timed->prime();
            e.per_call.push_back(e.timed->run(e.reps) / static_cast<double>(e.reps));
        }
    const std::size_t places = static_cast<std::size_t>(std::max(1, p.placements));
    for (Entry& e : entries) {
        std::vector<double> fastest(std::min(places, e.per_call.size()), 1e300);
        for (std::size_t s = 0; s < e.per_call.size(); ++s)
            fastest[s % places] = std::min(fastest[s % places], e.per_call[s]);
        std::sort(fastest.begin(), fastest.end());
        e.min = fastest.front();
        const std::size_t m = fastest.size() / 2;
        e.median = fastest.size() % 2 ? fastest[m] : 0.5 * (fastest[m - 1] + fastest[m]);
    }
}

}  // namespace report
