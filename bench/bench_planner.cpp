// MEASURE against ESTIMATE on the sizes of the benchmark suite: for each
// size, the planning time of both and the speed of their plans, timed in the
// same run with the two plans interleaved round by round (the minimum of
// each over the rounds), so that a noisy machine moves both alike.
// Counters: speed_ratio = ESTIMATE time / MEASURE time per transform (at
// least 0.95 is the goal), plan_ms_measure and plan_ms_estimate.
// Run: vrek_bench --benchmark_filter=Planner (pin it with taskset).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One kind of plan under test: create it with flags, run it once, destroy it.
struct Subject {
    virtual ~Subject() = default;
    virtual void create(int flags) = 0;  // plan index = flags & 1
    virtual void run(int which) = 0;
    virtual void destroy() = 0;
};

struct Complex1d : Subject {
    int n;
    std::vector<vrek_complex> in, out;
    vrek_plan plan[2] = {nullptr, nullptr};
    explicit Complex1d(int n_) : n(n_), in(n_), out(n_) {}
    void create(int flags) override {
        plan[flags & 1] = vrek_create_plan_specific(n, VREK_FORWARD, flags, in.data(), 1, out.data(), 1);
        for (int j = 0; j < n; ++j) in[j] = {std::sin(0.37 * j), std::cos(1.3 * j)};
    }
    void run(int w) override { vrek(plan[w], 1, in.data(), 1, n, out.data(), 1, n); }
    void destroy() override {
        vrek_destroy_plan(plan[0]);
        vrek_destroy_plan(plan[1]);
    }
};

struct ComplexNd : Subject {
    std::vector<int> dims;
    std::vector<vrek_complex> in, out;
    vreknd_plan plan[2] = {nullptr, nullptr};
    explicit ComplexNd(std::vector<int> d) : dims(std::move(d)) {
        long long total = 1;
        for (int x : dims) total *= x;
        in.resize(total);
        out.resize(total);
    }
    void create(int flags) override {
        plan[flags & 1] = vreknd_create_plan_specific(static_cast<int>(dims.size()), dims.data(), VREK_FORWARD, flags,
                                                      in.data(), 1, out.data(), 1);
        for (std::size_t j = 0; j < in.size(); ++j) in[j] = {std::sin(0.37 * j), std::cos(1.3 * j)};
    }
    void run(int w) override { vreknd(plan[w], 1, in.data(), 1, 1, out.data(), 1, 1); }
    void destroy() override {
        vreknd_destroy_plan(plan[0]);
        vreknd_destroy_plan(plan[1]);
    }
};

struct Real1d : Subject {
    int n;
    std::vector<double> in, out;
    rvrek_plan plan[2] = {nullptr, nullptr};
    explicit Real1d(int n_) : n(n_), in(n_), out(n_) {}
    void create(int flags) override {
        plan[flags & 1] = rvrek_create_plan_specific(n, VREK_FORWARD, flags, in.data(), 1, out.data(), 1);
        for (int j = 0; j < n; ++j) in[j] = std::sin(0.37 * j);
    }
    void run(int w) override { rvrek(plan[w], 1, in.data(), 1, n, out.data(), 1, n); }
    void destroy() override {
        rvrek_destroy_plan(plan[0]);
        rvrek_destroy_plan(plan[1]);
    }
};

double time_calls(Subject& s, int which, int reps) {
    const Clock::time_point t0 = Clock::now();
    for (int r = 0; r < reps; ++r) s.run(which);
    return seconds_since(t0) / reps;
}

void compare(benchmark::State& st, Subject& s) {
    for (auto _ : st) {
        vrek_forget_wisdom();
        // MEASURE first, with no other plan alive, so that it builds
        // everything it times itself.
        Clock::time_point t0 = Clock::now();
        s.create(VREK_MEASURE);
        const double plan_measure = seconds_since(t0);
        t0 = Clock::now();
        s.create(VREK_ESTIMATE);
        const double plan_estimate = seconds_since(t0);

        const double single = std::max(time_calls(s, 0, 1), time_calls(s, 1, 1));
        const int reps = static_cast<int>(std::clamp(2e-4 / single, 1.0, 1e5));
        const int rounds = single > 2e-3 ? 9 : 21;
        double best[2] = {1e300, 1e300};
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 2; ++k) {
                const int w = (r + k) % 2;  // alternate which goes first
                best[w] = std::min(best[w], time_calls(s, w, reps));
            }
        s.destroy();
        st.counters["speed_ratio"] = best[0] / best[1];  // ESTIMATE time / MEASURE time
        st.counters["plan_ms_measure"] = plan_measure * 1e3;
        st.counters["plan_ms_estimate"] = plan_estimate * 1e3;
        st.counters["us_measure"] = best[1] * 1e6;
    }
}

template <class S, class Arg>
void register_case(const std::string& name, Arg arg) {
    benchmark::RegisterBenchmark(("Planner/" + name).c_str(), [arg](benchmark::State& st) {
        S s(arg);
        compare(st, s);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (int n : {16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1 << 20, 100, 1000, 1536, 3000, 10000, 46656, 1009,
                  8191, 65537})
        register_case<Complex1d>("complex/" + std::to_string(n), n);
    for (int n : {64, 1024, 4096, 65536, 1000}) register_case<Real1d>("real/" + std::to_string(n), n);
    const std::vector<std::vector<int>> shapes = {{64, 64}, {256, 256}, {1024, 1024}, {32, 32, 32}, {64, 64, 64}};
    for (const auto& d : shapes) {
        std::string name;
        for (int x : d) {
            if (!name.empty()) name += 'x';
            name += std::to_string(x);
        }
        register_case<ComplexNd>("complex/" + name, d);
    }
    return true;
}();

}  // namespace
