// Small and mid-size transforms, single calls and contiguous batches, as a
// share of the core's FMA peak measured in the same run.  Pin it to one core
// (taskset -c N) and compare figures only within one run.
//
// Speed: 5 n log2 n flops per complex transform (half that for real input)
// per second.  Each case shows the better of MEASURE and ESTIMATE plans.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "fma_peak.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Best seconds per call of f over several rounds of about 10 ms each.
template <class F>
double best_seconds(F&& f) {
    int reps = 1;
    for (;;) {
        double t0 = now();
        for (int r = 0; r < reps; ++r) f();
        double t = now() - t0;
        if (t > 2e-3) break;
        reps *= 2;
    }
    reps = static_cast<int>(reps * 5.0) + 1;
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        double t0 = now();
        for (int r = 0; r < reps; ++r) f();
        double t = (now() - t0) / reps;
        if (t < best) best = t;
    }
    return best;
}

double flops(int n, bool real) { return (real ? 2.5 : 5.0) * n * std::log2(static_cast<double>(n)); }

std::vector<vrek_complex> cinput(std::size_t count) {
    std::vector<vrek_complex> x(count);
    for (std::size_t j = 0; j < count; ++j) x[j] = {std::sin(0.37 * j), std::cos(1.3 * j + 0.2)};
    return x;
}

// Seconds per transform, best of MEASURE and ESTIMATE.
double complex_single(int n) {
    std::vector<vrek_complex> in = cinput(n), out(n);
    double best = 1e300;
    for (int flags : {VREK_ESTIMATE, VREK_MEASURE}) {
        vrek_plan p = vrek_create_plan(n, VREK_FORWARD, flags);
        double t = best_seconds([&] { vrek_one(p, in.data(), out.data()); });
        if (t < best) best = t;
        vrek_destroy_plan(p);
    }
    return best;
}

// Per transform: a contiguous batch (idist = n, out of place) and the same
// plan called once per transform, best of MEASURE and ESTIMATE each.
void complex_batch(int n, int howmany, double& batch, double& single) {
    std::vector<vrek_complex> in = cinput(static_cast<std::size_t>(n) * howmany), out(in.size());
    batch = single = 1e300;
    for (int flags : {VREK_ESTIMATE, VREK_MEASURE}) {
        vrek_plan p = vrek_create_plan(n, VREK_FORWARD, flags);
        double tb = best_seconds([&] { vrek(p, howmany, in.data(), 1, n, out.data(), 1, n); }) / howmany;
        double ts = best_seconds([&] {
                        for (int t = 0; t < howmany; ++t) vrek_one(p, in.data() + t * n, out.data() + t * n);
                    }) / howmany;
        if (tb < batch) batch = tb;
        if (ts < single) single = ts;
        vrek_destroy_plan(p);
    }
}

double real_single(int n) {
    std::vector<double> in(n), out(n);
    for (int j = 0; j < n; ++j) in[j] = std::sin(0.37 * j) + 0.1;
    double best = 1e300;
    for (int flags : {VREK_ESTIMATE, VREK_MEASURE}) {
        rvrek_plan p = rvrek_create_plan(n, VREK_FORWARD, flags);
        double t = best_seconds([&] { rvrek_one(p, in.data(), out.data()); });
        if (t < best) best = t;
        rvrek_destroy_plan(p);
    }
    return best;
}

// rms relative error of a forward transform against a long double DFT.
double complex_error(int n) {
    std::vector<vrek_complex> in = cinput(n), out(n);
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    vrek_one(p, in.data(), out.data());
    vrek_destroy_plan(p);
    long double num = 0, den = 0;
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int k = 0; k < n; ++k) {
        long double sr = 0, si = 0;
        for (int j = 0; j < n; ++j) {
            long double a = -2 * pi * static_cast<long double>((static_cast<long long>(j) * k) % n) / n;
            long double c = cosl(a), s = sinl(a);
            sr += in[j].re * c - in[j].im * s;
            si += in[j].re * s + in[j].im * c;
        }
        long double dr = out[k].re - sr, di = out[k].im - si;
        num += dr * dr + di * di;
        den += sr * sr + si * si;
    }
    return static_cast<double>(sqrtl(num / den));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "-q") == 0;
    const report::Peak measured = report::measure_fma_peak(0.5);
    const double peak = measured.gflops * 1e9;
    std::printf("FMA peak %.1f GFLOP/s (%s)\n\n", measured.gflops, measured.method.c_str());
    std::printf("%-22s %10s %8s\n", "problem", "GFLOP/s", "% peak");
    const int complex_sizes[] = {16, 64, 256, 1024, 4096, 16384, 100, 1000, 1536, 3000, 10000, 46656};
    for (int n : complex_sizes) {
        if (quick && n > 4096) continue;
        double t = complex_single(n);
        std::printf("complex %-14d %10.2f %7.1f%%\n", n, flops(n, false) / t * 1e-9, 100 * flops(n, false) / t / peak);
    }
    for (int n : {64, 1024, 4096, 1000}) {
        double t = real_single(n);
        std::printf("real %-17d %10.2f %7.1f%%\n", n, flops(n, true) / t * 1e-9, 100 * flops(n, true) / t / peak);
    }
    std::printf("\n%-22s %10s %8s %10s %8s\n", "batch (x64, idist n)", "batch", "% peak", "single", "% peak");
    for (int n : {16, 64, 256, 1024, 1000}) {
        double tb, ts;
        complex_batch(n, 64, tb, ts);
        std::printf("complex %-14d %10.2f %7.1f%% %10.2f %7.1f%%\n", n, flops(n, false) / tb * 1e-9,
                    100 * flops(n, false) / tb / peak, flops(n, false) / ts * 1e-9, 100 * flops(n, false) / ts / peak);
    }
    if (!quick) std::printf("\nrms relative error, complex 1024: %.2e\n", complex_error(1024));
    return 0;
}
