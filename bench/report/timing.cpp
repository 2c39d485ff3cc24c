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
    e.timed->run(1);  // first touch of the arrays, lazy set-up inside the peer
    long reps = 1;
    for (;;) {
        const double t = e.timed->run(reps);
        if (t >= p.min_sample_seconds) break;
        // Aim a little past the minimum; at least double when t is tiny.
        const double want = p.min_sample_seconds * 1.25 / std::max(t, 1e-9);
        reps = std::max(reps * 2, static_cast<long>(std::ceil(reps * std::min(want, 100.0))));
    }
    e.reps = reps;
}

void measure_interleaved(std::vector<Entry>& entries, const Protocol& p) {
    for (Entry& e : entries) calibrate(e, p);
    for (int s = 0; s < p.samples; ++s)
        for (Entry& e : entries) e.per_call.push_back(e.timed->run(e.reps) / static_cast<double>(e.reps));
    for (Entry& e : entries) {
        std::vector<double> v = e.per_call;
        std::sort(v.begin(), v.end());
        e.min = v.front();
        const size_t m = v.size() / 2;
        e.median = v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
    }
}

}  // namespace report
