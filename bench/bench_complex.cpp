// One-dimensional complex transforms: vrek (MEASURE plans, out of place)
// against the GNU Scientific Library's mixed-radix transform, measured in
// the same run.  The peer transforms in place (its only mode) and its data
// is reset now and then so that repeated transforms cannot overflow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <vrek/vrek.h>

#ifdef VREK_BENCH_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_complex.h>
#endif

namespace {

const int kLengths[] = {1000, 1009, 1024, 4096, 12288, 65536, 65537};

std::vector<vrek_complex> input(int n) {
    std::vector<vrek_complex> x(n);
    for (int j = 0; j < n; ++j) x[j] = {std::sin(0.37 * j), std::cos(1.3 * j + 0.2)};
    return x;
}

void report(benchmark::State& st, int n) {
    st.SetLabel(std::to_string(n));
    // The conventional figure: 5 n log2 n flops per transform.
    st.counters["mflops"] = benchmark::Counter(5.0 * n * std::log2(static_cast<double>(n)) * 1e-6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void BM_vrek(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const int flags = VREK_MEASURE | static_cast<int>(st.range(1));
    std::vector<vrek_complex> in = input(n), out(n);
    vrek_plan p = vrek_create_plan_specific(n, VREK_FORWARD, flags, in.data(), 1, out.data(), 1);
    in = input(n);
    for (auto _ : st) {
        vrek_one(p, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    vrek_destroy_plan(p);
    report(st, n);
}

void vrek_args(benchmark::internal::Benchmark* b) {
    for (int n : kLengths) b->Args({n, 0});
}
BENCHMARK(BM_vrek)->Apply(vrek_args)->ArgNames({"n", "flags"});

// Many short transforms at once: the batched path against one at a time.
void BM_vrek_batch(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0)), howmany = 64;
    const int flags = VREK_MEASURE | static_cast<int>(st.range(1));
    std::vector<vrek_complex> in(static_cast<std::size_t>(n) * howmany), out(in.size());
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, flags);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = {std::sin(0.1 * i), 0.5};
    for (auto _ : st) {
        vrek(p, howmany, in.data(), howmany, 1, out.data(), howmany, 1);
        benchmark::ClobberMemory();
    }
    vrek_destroy_plan(p);
    st.SetLabel(std::to_string(n) + " interleaved x64");
    st.counters["transforms"] = benchmark::Counter(howmany, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_vrek_batch)
    ->ArgsProduct({{16, 64, 256, 1024}, {0, VREK_NO_BATCHING}})
    ->ArgNames({"n", "flags"});

#ifdef VREK_BENCH_HAVE_GSL
void BM_gsl(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    gsl_set_error_handler_off();
    gsl_fft_complex_wavetable* wt = gsl_fft_complex_wavetable_alloc(n);
    gsl_fft_complex_workspace* ws = gsl_fft_complex_workspace_alloc(n);
    const std::vector<vrek_complex> pristine = input(n);
    std::vector<vrek_complex> data = pristine;
    int since_reset = 0;
    for (auto _ : st) {
        if (++since_reset == 16) {
            std::memcpy(data.data(), pristine.data(), n * sizeof(vrek_complex));
            since_reset = 0;
        }
        gsl_fft_complex_forward(reinterpret_cast<double*>(data.data()), 1, n, wt, ws);
        benchmark::ClobberMemory();
    }
    gsl_fft_complex_workspace_free(ws);
    gsl_fft_complex_wavetable_free(wt);
    report(st, n);
}

// The peer's generic-factor code is quadratic in a large prime factor:
// 65537 would take seconds per transform, so it is left out.
void gsl_args(benchmark::internal::Benchmark* b) {
    for (int n : kLengths)
        if (n != 65537) b->Arg(n);
}
BENCHMARK(BM_gsl)->Apply(gsl_args)->ArgName("n");
#endif

}  // namespace
