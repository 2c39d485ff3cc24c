// Large one-dimensional transforms: speed as a share of the core's FMA peak
// measured in the same run (5 n log2 n flops per complex transform, half
// that for real input), the better of MEASURE and ESTIMATE plans, out of
// place and in place; then, for the largest sizes, the speed-up of one plan
// made under 2, 4, 8 and 14 threads over the same plan under one.  Pin it
// (taskset) and compare figures only within one run.
//
//   vrek_bench_large [seconds per case]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "fma_peak.h"
#include "timing.h"

namespace {

using report::seconds_now;

// Best seconds per call of f within about `budget` seconds.
template <class F>
double best_seconds(F&& f, double budget) {
    f();  // warm up: page faults, caches
    double best = 1e300, spent = 0;
    for (int round = 0; round < 3 || spent < budget; ++round) {
        double t0 = seconds_now();
        f();
        double t = seconds_now() - t0;
        spent += t;
        if (t < best) best = t;
        if (round > 200) break;
    }
    return best;
}

struct Data {
    std::vector<vrek_complex> x, y;
    explicit Data(long long n) : x(n), y(n) {
        for (long long j = 0; j < n; ++j) x[j] = {std::sin(0.37 * j), std::cos(1.3 * j + 0.2)};
    }
};

double complex_seconds(int n, int flags, Data& d, double budget) {
    vrek_plan p = vrek_create_plan_specific(n, VREK_FORWARD, flags, d.x.data(), 1, d.y.data(), 1);
    const bool in_place = flags & VREK_IN_PLACE;
    double t = best_seconds([&] { vrek_one(p, d.x.data(), in_place ? nullptr : d.y.data()); }, budget);
    vrek_destroy_plan(p);
    return t;
}

double real_seconds(int n, int flags, double budget) {
    std::vector<double> x(n), y(n);
    for (int j = 0; j < n; ++j) x[j] = std::sin(0.37 * j);
    rvrek_plan p = rvrek_create_plan(n, VREK_FORWARD, flags);
    double t = best_seconds([&] { rvrek_one(p, x.data(), y.data()); }, budget);
    rvrek_destroy_plan(p);
    return t;
}

double flops(long long n) { return 5.0 * static_cast<double>(n) * std::log2(static_cast<double>(n)); }

}  // namespace

int main(int argc, char** argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 0.5;
    const report::Peak peak = report::measure_fma_peak(0.5);
    std::printf("FMA peak: %.1f GFLOP/s (%s)\n\n", peak.gflops, peak.method.c_str());
    std::printf("%-22s %10s %8s %12s\n", "case", "ms", "GFLOP/s", "% of peak");
    auto row = [&](const char* what, long long n, double seconds, double scale) {
        const double g = scale * flops(n) / seconds * 1e-9;
        std::printf("%-22s %10.3f %8.2f %11.1f%%\n", what, seconds * 1e3, g, 100.0 * g / peak.gflops);
    };
    char name[64];
    for (int n : {65536, 262144, 1 << 20, 1 << 22}) {
        Data d(n);
        for (int in_place : {0, 1}) {
            const int place = in_place ? VREK_IN_PLACE : 0;
            double t = std::min(complex_seconds(n, VREK_ESTIMATE | place, d, budget),
                                complex_seconds(n, VREK_MEASURE | place, d, budget));
            std::snprintf(name, sizeof name, "complex %d %s", n, in_place ? "in" : "out");
            row(name, n, t, 1.0);
        }
    }
    for (int n : {65536, 1 << 21, 1 << 23}) {
        double t = std::min(real_seconds(n, VREK_ESTIMATE, budget), real_seconds(n, VREK_MEASURE, budget));
        std::snprintf(name, sizeof name, "real %d out", n);
        row(name, n, t, 0.5);
    }
    std::printf("\nthread speed-up of ESTIMATE plans, out of place (time on 1 thread / time on k)\n");
    std::printf("%-22s %8s %8s %8s %8s\n", "case", "2", "4", "8", "14");
    for (int n : {1 << 20, 1 << 22}) {
        Data d(n);
        vrek_set_threads(1);
        const double one = complex_seconds(n, VREK_ESTIMATE, d, budget);
        std::printf("complex %-14d", n);
        for (int k : {2, 4, 8, 14}) {
            vrek_set_threads(k);
            std::printf(" %8.2f", one / complex_seconds(n, VREK_ESTIMATE, d, budget));
        }
        std::printf("\n");
    }
    vrek_set_threads(1);
    return 0;
}
