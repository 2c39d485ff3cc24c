#include "fma_peak.h"

#include <immintrin.h>

#include <algorithm>

#include "timing.h"

namespace report {

namespace {

constexpr int kAccumulators = 12;  // > latency (4-5 cycles) x 2 FMA ports
constexpr long kInner = 1 << 16;

// Results land here so that the loops cannot be optimised away.
volatile double g_sink;

// 12 independent chains of a*x+b; a slightly below 1 so values stay finite.
__attribute__((target("avx2,fma"))) double fma_loop(long rounds) {
    __m256d acc[kAccumulators];
    for (int k = 0; k < kAccumulators; ++k) acc[k] = _mm256_set1_pd(1.0 + 0.01 * k);
    const __m256d a = _mm256_set1_pd(0.999999), b = _mm256_set1_pd(1e-7);
    const double t0 = seconds_now();
    for (long r = 0; r < rounds; ++r)
        for (long i = 0; i < kInner; ++i)
            for (int k = 0; k < kAccumulators; ++k) acc[k] = _mm256_fmadd_pd(acc[k], a, b);
    const double t = seconds_now() - t0;
    __m256d s = acc[0];
    for (int k = 1; k < kAccumulators; ++k) s = _mm256_add_pd(s, acc[k]);
    alignas(32) double out[4];
    _mm256_store_pd(out, s);
    g_sink = out[0] + out[1] + out[2] + out[3];
    return t;
}

// Without AVX2/FMA: two scalar-per-lane chains the compiler may vectorise.
double plain_loop(long rounds) {
    double acc[kAccumulators];
    for (int k = 0; k < kAccumulators; ++k) acc[k] = 1.0 + 0.01 * k;
    const double t0 = seconds_now();
    for (long r = 0; r < rounds; ++r)
        for (long i = 0; i < kInner; ++i)
            for (int k = 0; k < kAccumulators; ++k) acc[k] = acc[k] * 0.999999 + 1e-7;
    const double t = seconds_now() - t0;
    double s = 0;
    for (double v : acc) s += v;
    g_sink = s;
    return t;
}

}  // namespace

Peak measure_fma_peak(double seconds) {
    const bool fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    auto loop = fma ? fma_loop : plain_loop;
    const double flops_per_round = kInner * kAccumulators * (fma ? 8.0 : 2.0);
    long rounds = 1;
    double t = loop(rounds);
    while (t < seconds / 5) {
        rounds *= 2;
        t = loop(rounds);
    }
    // Best of five: the peak is what the core can do, so noise only lowers it.
    double best = t;
    for (int k = 0; k < 4; ++k) best = std::min(best, loop(rounds));
    Peak p;
    p.gflops = flops_per_round * rounds / best * 1e-9;
    p.method = fma ? "AVX2 FMA, 12 independent 4-wide accumulators"
                   : "no AVX2/FMA: scalar multiply-add, 12 accumulators";
    return p;
}

}  // namespace report
