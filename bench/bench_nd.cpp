// Multi-dimensional complex transforms: vreknd against a plain row-column
// transform that hands every strided line to the one-dimensional plan as it
// lies (no gathering), in the layouts the test programs use; and the axis
// passes of a large array one at a time, under several thread counts.  Both sides
// plan their sub-plans with ESTIMATE, so that the comparison measures the
// passes and not which candidate a noisy MEASURE run happened to keep.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <vrek/vrek.h>

namespace {

struct Shape {
    std::vector<int> dims;
    long long points() const {
        long long n = 1;
        for (int d : dims) n *= d;
        return n;
    }
};

Shape shape_of(const benchmark::State& st) {
    Shape s;
    for (int k = 0; k < st.range(0); ++k) s.dims.push_back(static_cast<int>(st.range(1 + k)));
    return s;
}

void label(benchmark::State& st, const Shape& s, int howmany) {
    std::string name;
    for (size_t k = 0; k < s.dims.size(); ++k) {
        if (k) name += 'x';
        name += std::to_string(s.dims[k]);
    }
    if (howmany > 1) name += " interleaved x" + std::to_string(howmany);
    st.SetLabel(name);
    const double n = static_cast<double>(s.points());
    // The conventional figure: 5 N log2 N flops per transform.
    st.counters["mflops"] = benchmark::Counter(5.0 * n * std::log2(n) * howmany * 1e-6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

std::vector<vrek_complex> random_data(long long n) {
    std::vector<vrek_complex> v(static_cast<size_t>(n));
    unsigned x = 12345;
    for (auto& c : v) {
        x = x * 1103515245u + 12345u;
        c.re = (x >> 8) * (1.0 / 16777216.0) - 0.5;
        x = x * 1103515245u + 12345u;
        c.im = (x >> 8) * (1.0 / 16777216.0) - 0.5;
    }
    return v;
}

// Args: rank, three lengths (those past the rank unused), howmany, in place.
void run_vreknd(benchmark::State& st, int extra_flags) {
    const Shape s = shape_of(st);
    const int howmany = static_cast<int>(st.range(4));
    const bool in_place = st.range(5) != 0;
    const long long n = s.points();
    auto in = random_data(n * howmany);
    std::vector<vrek_complex> out(in.size());
    vreknd_plan p = vreknd_create_plan(static_cast<int>(s.dims.size()), s.dims.data(), VREK_FORWARD,
                                       VREK_ESTIMATE | extra_flags | (in_place ? VREK_IN_PLACE : 0));
    for (auto _ : st) {
        vreknd(p, howmany, in.data(), howmany, 1, in_place ? nullptr : out.data(), howmany, 1);
        benchmark::DoNotOptimize(in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    vreknd_destroy_plan(p);
    label(st, s, howmany);
}

void BM_vreknd(benchmark::State& st) { run_vreknd(st, 0); }
void BM_vreknd_force_buffered(benchmark::State& st) { run_vreknd(st, VREK_FORCE_BUFFERED); }

// The baseline: out of place along the last axis, then in place along every
// other axis, each line strided where it lies.
void BM_row_column_strided(benchmark::State& st) {
    const Shape s = shape_of(st);
    const int howmany = static_cast<int>(st.range(4));
    const long long n = s.points();
    auto in = random_data(n * howmany);
    std::vector<vrek_complex> out(in.size());
    const int rank = static_cast<int>(s.dims.size());
    std::vector<vrek_plan> plans(rank);
    for (int a = 0; a < rank; ++a) plans[a] = vrek_create_plan(s.dims[a], VREK_FORWARD, VREK_ESTIMATE);
    for (auto _ : st) {
        long long after = 1;
        for (int a = rank - 1; a >= 0; --a) {
            const long long before = n / (after * s.dims[a]);
            const int stride = static_cast<int>(after * howmany);
            vrek_complex* src = a == rank - 1 ? in.data() : out.data();
            // Lines along axis a: before * after of them per transform.
            for (long long b = 0; b < before; ++b) {
                const long long off = b * s.dims[a] * after * howmany;
                vrek(plans[a], static_cast<int>(after * howmany), src + off, stride, 1, out.data() + off, stride, 1);
            }
            after *= s.dims[a];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    for (vrek_plan p : plans) vrek_destroy_plan(p);
    label(st, s, howmany);
}

// One axis pass of an n0 x n1 array alone, through the same engine path as
// in the two-dimensional plan: the rows (out of place, contiguous lines) or
// the columns (in place, lines n1 apart), each as a batch of a rank-1 plan
// created under `threads`.  Time each pass at several counts to see which
// one holds back the speed-up.  Args: n0, n1, pass (0 rows, 1 columns),
// threads.
void BM_nd_axis_pass(benchmark::State& st) {
    const int n0 = static_cast<int>(st.range(0)), n1 = static_cast<int>(st.range(1));
    const bool columns = st.range(2) != 0;
    const int threads = static_cast<int>(st.range(3));
    auto in = random_data(static_cast<long long>(n0) * n1);
    std::vector<vrek_complex> out = in;
    const int len = columns ? n0 : n1;
    vrek_set_threads(threads);
    vreknd_plan p = vreknd_create_plan(1, &len, VREK_FORWARD, VREK_ESTIMATE);
    vrek_set_threads(1);
    auto run = [&] {
        if (columns)
            vreknd(p, n1, out.data(), n1, 1, nullptr, n1, 1);
        else
            vreknd(p, n0, in.data(), 1, n1, out.data(), 1, n1);
    };
    run();
    for (auto _ : st) {
        run();
        benchmark::ClobberMemory();
    }
    vreknd_destroy_plan(p);
    st.SetLabel(std::to_string(n0) + "x" + std::to_string(n1) + (columns ? " columns, " : " rows, ") +
                std::to_string(threads) + " threads");
    const double lines = columns ? n1 : n0;
    st.counters["mflops"] = benchmark::Counter(5.0 * len * std::log2(static_cast<double>(len)) * lines * 1e-6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void shapes(benchmark::internal::Benchmark* b, bool with_in_place) {
    const std::vector<std::vector<std::int64_t>> list = {
        {2, 64, 64}, {2, 256, 256}, {2, 512, 512}, {2, 1024, 1000}, {3, 32, 32, 32}, {3, 64, 64, 64}, {3, 100, 60, 50},
    };
    for (const auto& d : list)
        for (std::int64_t howmany : {1, 4})
            for (std::int64_t ip : {0, 1}) {
                if (ip && !with_in_place) continue;
                std::vector<std::int64_t> args = d;
                args.resize(4, 1);
                args.push_back(howmany);
                args.push_back(ip);
                b->Args(args);
            }
}

}  // namespace

BENCHMARK(BM_vreknd)->Apply([](benchmark::internal::Benchmark* b) { shapes(b, true); })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vreknd_force_buffered)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, true); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_row_column_strided)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, false); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nd_axis_pass)
    ->ArgsProduct({{1024}, {1024}, {0, 1}, {1, 2, 4, 8}})
    ->Args({4096, 2049, 1, 1})
    ->Args({4096, 2049, 1, 2})
    ->Args({4096, 2049, 1, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
