// Real one-dimensional transforms: rvrek against the GNU Scientific
// Library's mixed-radix real transforms and against vrek's own complex
// transform of the same length.  Every case copies fresh input into its
// work array and transforms it in place, so that all sides pay the same
// copy and repeated transforms never grow the data towards overflow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#ifdef VREK_BENCH_HAVE_GSL
#include <gsl/gsl_fft_halfcomplex.h>
#include <gsl/gsl_fft_real.h>
#endif

namespace {

std::vector<double> input(long long count) {
    std::vector<double> x(count);
    for (long long i = 0; i < count; ++i) x[i] = std::sin(0.37 * i) + 0.25 * std::cos(1.9 * i);
    return x;
}

void finish(benchmark::State& st, long long n) {
    st.SetItemsProcessed(st.iterations() * n);
    // Half the conventional complex figure: 2.5 n log2 n flops.
    st.counters["mflops"] = benchmark::Counter(2.5 * n * std::log2(static_cast<double>(n)) * st.iterations() * 1e-6,
                                               benchmark::Counter::kIsRate);
}

void BM_rvrek(benchmark::State& st, int dir) {
    const int n = static_cast<int>(st.range(0));
    const std::vector<double> x = input(n);
    double* a = static_cast<double*>(vrek_malloc(sizeof(double) * n));
    rvrek_plan p = rvrek_create_plan(n, dir, VREK_ESTIMATE | VREK_IN_PLACE);
    for (auto _ : st) {
        std::memcpy(a, x.data(), sizeof(double) * n);
        rvrek(p, 1, a, 1, n, nullptr, 1, n);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
    rvrek_destroy_plan(p);
    vrek_free(a);
    finish(st, n);
}

void BM_rvrek_forward(benchmark::State& st) { BM_rvrek(st, VREK_FORWARD); }
void BM_rvrek_backward(benchmark::State& st) { BM_rvrek(st, VREK_BACKWARD); }

// The complex transform of n points, for the gain of the real layout.
void BM_vrek_complex_same_length(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const std::vector<double> x = input(2 * n);
    vrek_complex* a = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * n));
    vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE | VREK_IN_PLACE);
    for (auto _ : st) {
        std::memcpy(a, x.data(), sizeof(vrek_complex) * n);
        vrek(p, 1, a, 1, n, nullptr, 1, n);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
    vrek_destroy_plan(p);
    vrek_free(a);
    finish(st, n);
}

#ifdef VREK_BENCH_HAVE_GSL
void BM_gsl(benchmark::State& st, bool forward) {
    const int n = static_cast<int>(st.range(0));
    const std::vector<double> x = input(n);
    std::vector<double> a(n);
    gsl_fft_real_workspace* work = gsl_fft_real_workspace_alloc(n);
    gsl_fft_real_wavetable* rw = forward ? gsl_fft_real_wavetable_alloc(n) : nullptr;
    gsl_fft_halfcomplex_wavetable* hw = forward ? nullptr : gsl_fft_halfcomplex_wavetable_alloc(n);
    for (auto _ : st) {
        std::memcpy(a.data(), x.data(), sizeof(double) * n);
        if (forward)
            gsl_fft_real_transform(a.data(), 1, n, rw, work);
        else
            gsl_fft_halfcomplex_transform(a.data(), 1, n, hw, work);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    if (rw) gsl_fft_real_wavetable_free(rw);
    if (hw) gsl_fft_halfcomplex_wavetable_free(hw);
    gsl_fft_real_workspace_free(work);
    finish(st, n);
}

void BM_gsl_real_forward(benchmark::State& st) { BM_gsl(st, true); }
void BM_gsl_halfcomplex_backward(benchmark::State& st) { BM_gsl(st, false); }
#endif

#define REAL_SIZES Arg(64)->Arg(256)->Arg(1000)->Arg(1024)->Arg(4096)

BENCHMARK(BM_rvrek_forward)->REAL_SIZES;
BENCHMARK(BM_rvrek_backward)->REAL_SIZES;
BENCHMARK(BM_vrek_complex_same_length)->REAL_SIZES;
#ifdef VREK_BENCH_HAVE_GSL
BENCHMARK(BM_gsl_real_forward)->REAL_SIZES;
BENCHMARK(BM_gsl_halfcomplex_backward)->REAL_SIZES;
#endif

}  // namespace
