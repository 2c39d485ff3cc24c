// Thread scaling: the same plan problem created under thread counts 1, 2,
// 4, 8 and 14 (vrek_set_threads), timed in wall-clock time, so that the
// speed-up of k threads is time(1) / time(k) within one run.  Also single
// calls of small sizes at counts 1 and 8 (threads must not cost them), and
// one thread-safe plan shared by 1 to 8 user threads (throughput).
// Arrays come from std::vector, so that with VREK_BENCH_PEAK set the peak
// the library reports at exit is its own memory: plans, scratch, caches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace {

enum Problem : int {
    cx_1024x1024,
    cx_256x256x256,
    cx_128x128x128,
    batch_4096_of_1024,
    batch_65536_of_64,
    real_4096x4096,
    cx_2p20,
    cx_2p22,
};

const char* name_of(int p) {
    static const char* names[] = {"complex 1024x1024",          "complex 256x256x256", "complex 128x128x128",
                                  "4096 complex transforms of 1024", "65536 complex transforms of 64",
                                  "real 4096x4096 r2c",         "complex 2^20",        "complex 2^22"};
    return names[p];
}

double flops_of(int p) {
    auto f = [](double n) { return 5.0 * n * std::log2(n); };
    switch (p) {
        case cx_1024x1024: return f(1024.0 * 1024);
        case cx_256x256x256: return f(256.0 * 256 * 256);
        case cx_128x128x128: return f(128.0 * 128 * 128);
        case batch_4096_of_1024: return 4096 * f(1024);
        case batch_65536_of_64: return 65536 * f(64);
        case real_4096x4096: return 0.5 * f(4096.0 * 4096);
        case cx_2p20: return f(1 << 20);
        default: return f(1 << 22);
    }
}

// Creates the plan under `threads`, runs it once untimed, then times it.
void Scaling(benchmark::State& st) {
    const int problem = static_cast<int>(st.range(0));
    const int threads = static_cast<int>(st.range(1));
    vrek_set_threads(threads);
    std::vector<vrek_complex> in, out;
    std::vector<double> rin;
    vrek_plan p1 = nullptr;
    vreknd_plan pn = nullptr;
    rvreknd_plan pr = nullptr;
    int howmany = 1, n = 0;
    switch (problem) {
        case cx_1024x1024: pn = vrek2d_create_plan(1024, 1024, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 20; break;
        case cx_256x256x256: pn = vrek3d_create_plan(256, 256, 256, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 24; break;
        case cx_128x128x128: pn = vrek3d_create_plan(128, 128, 128, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 21; break;
        case batch_4096_of_1024: p1 = vrek_create_plan(1024, VREK_FORWARD, VREK_ESTIMATE); n = 1024; howmany = 4096; break;
        case batch_65536_of_64: p1 = vrek_create_plan(64, VREK_FORWARD, VREK_ESTIMATE); n = 64; howmany = 65536; break;
        case real_4096x4096: pr = rvrek2d_create_plan(4096, 4096, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 24; break;
        case cx_2p20: p1 = vrek_create_plan(1 << 20, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 20; break;
        default: p1 = vrek_create_plan(1 << 22, VREK_FORWARD, VREK_ESTIMATE); n = 1 << 22; break;
    }
    vrek_set_threads(1);
    const std::size_t total = static_cast<std::size_t>(n) * howmany;
    if (pr) {
        rin.assign(total, 0.25);
        out.assign(4096 * 2049, vrek_complex{0, 0});
    } else {
        in.assign(total, vrek_complex{0.25, -0.5});
        out.resize(total);
    }
    auto run = [&] {
        if (p1) vrek(p1, howmany, in.data(), 1, n, out.data(), 1, n);
        if (pn) vreknd_one(pn, in.data(), out.data());
        if (pr) rvreknd_one_real_to_complex(pr, rin.data(), out.data());
    };
    run();
    for (auto _ : st) {
        run();
        benchmark::ClobberMemory();
    }
    st.SetLabel(std::string(name_of(problem)) + ", " + std::to_string(threads) + " threads");
    st.counters["GFLOP/s"] = benchmark::Counter(flops_of(problem) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    if (p1) vrek_destroy_plan(p1);
    if (pn) vreknd_destroy_plan(pn);
    if (pr) rvreknd_destroy_plan(pr);
}

void scaling_args(benchmark::internal::Benchmark* b) {
    for (int p = cx_1024x1024; p <= cx_2p22; ++p)
        for (int t : {1, 2, 4, 8, 14}) b->Args({p, t});
}
BENCHMARK(Scaling)->Apply(scaling_args)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);

// Single calls where threads cannot pay: count 8 against count 1.
void SmallSingle(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const bool real = st.range(1) != 0;
    vrek_set_threads(static_cast<int>(st.range(2)));
    vrek_plan p = real ? rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE) : vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    vrek_set_threads(1);
    std::vector<vrek_complex> in(n, vrek_complex{0.25, -0.5}), out(n);
    std::vector<double> rin(n, 0.25), rout(n);
    for (auto _ : st) {
        if (real)
            rvrek_one(p, rin.data(), rout.data());
        else
            vrek_one(p, in.data(), out.data());
        benchmark::ClobberMemory();
    }
    st.SetLabel(std::string(real ? "real " : "complex ") + std::to_string(n) + ", count " + std::to_string(st.range(2)));
    if (real)
        rvrek_destroy_plan(p);
    else
        vrek_destroy_plan(p);
}
BENCHMARK(SmallSingle)
    ->ArgsProduct({{64, 256, 1024, 4096}, {0, 1}, {1, 8}})
    ->UseRealTime()
    ->MinTime(0.2);

// One thread-safe plan shared by the benchmark's threads; items per second
// is the throughput of all threads together.  Each thread transforms its
// own arrays, `howmany` transforms a call: 256 (the arrays of 8 threads far
// exceed the caches, so memory bandwidth bounds the scaling) or a count
// whose arrays stay in the thread's own cache (the cost of sharing the plan
// itself: scratch, locks, false sharing).
vrek_plan g_shared = nullptr;
bool g_shared_real = false;

void SharedThreadSafe(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const bool real = st.range(1) != 0;
    const int howmany = static_cast<int>(st.range(2));
    if (st.thread_index() == 0) {
        g_shared = real ? rvrek_create_plan(n, VREK_FORWARD, VREK_THREADSAFE)
                        : vrek_create_plan(n, VREK_FORWARD, VREK_THREADSAFE);
        g_shared_real = real;
    }
    const std::size_t elems = static_cast<std::size_t>(n) * static_cast<std::size_t>(howmany);
    std::vector<vrek_complex> in(elems, vrek_complex{0.25, -0.5}), out(elems);
    std::vector<double> rin(elems, 0.25), rout(elems);
    for (auto _ : st) {
        if (real)
            rvrek(g_shared, howmany, rin.data(), 1, n, rout.data(), 1, n);
        else
            vrek(g_shared, howmany, in.data(), 1, n, out.data(), 1, n);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * howmany);
    st.SetLabel(std::string(real ? "real " : "complex ") + std::to_string(n) + " x" + std::to_string(howmany) +
                ", shared thread-safe plan");
    if (st.thread_index() == 0) {
        if (g_shared_real)
            rvrek_destroy_plan(g_shared);
        else
            vrek_destroy_plan(g_shared);
        g_shared = nullptr;
    }
}
BENCHMARK(SharedThreadSafe)
    ->ArgsProduct({{1024, 4096}, {0}, {2, 256}})
    ->Args({4096, 1, 2})
    ->Args({4096, 1, 256})
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->MinTime(0.3);

// With VREK_BENCH_PEAK set, the library's peak memory is printed at exit.
struct PeakAtExit {
    PeakAtExit() {
        if (std::getenv("VREK_BENCH_PEAK")) std::atexit(vrek_print_max_memory_usage);
    }
} peak_at_exit;

}  // namespace
