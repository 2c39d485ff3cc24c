#include "fma_peak.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdio>

#include "timing.h"

namespace report {

namespace {

constexpr int kAccumulators = 12;  // > latency (4-5 cycles) x 2 FMA ports
constexpr long kInner = 1 << 16;

// Results land here so that the loops cannot be optimised away.
volatile double g_sink;

// 12 independent chains of a*x+b; a slightly below 1 so values stay finite.
// One body for both widths (a macro: the vector types may only appear
// inside functions compiled for their instruction set).
#define VREK_FMA_CHAINS(V, set1, fmadd, add)                                              \
    V acc[kAccumulators];                                                                 \
    for (int k = 0; k < kAccumulators; ++k) acc[k] = set1(1.0 + 0.01 * k);                \
    const V a = set1(0.999999), b = set1(1e-7);                                           \
    const double t0 = seconds_now();                                                      \
    for (long r = 0; r < rounds; ++r)                                                     \
        for (long i = 0; i < kInner; ++i)                                                 \
            for (int k = 0; k < kAccumulators; ++k) acc[k] = fmadd(acc[k], a, b);         \
    const double t = seconds_now() - t0;                                                  \
    V s = acc[0];                                                                         \
    for (int k = 1; k < kAccumulators; ++k) s = add(s, acc[k]);                           \
    double out[sizeof(V) / sizeof(double)];                                               \
    __builtin_memcpy(out, &s, sizeof s);                                                  \
    double sum = 0;                                                                       \
    for (double v : out) sum += v;                                                        \
    g_sink = sum;                                                                         \
    return t

__attribute__((target("avx2,fma"))) double fma_loop(long rounds) {
    VREK_FMA_CHAINS(__m256d, _mm256_set1_pd, _mm256_fmadd_pd, _mm256_add_pd);
}

// Cores with AVX-512 may run it at twice the AVX2 rate (or, split into
// halves, at the same): the peak is the faster of the two.
__attribute__((target("avx512f"))) double fma512_loop(long rounds) {
    VREK_FMA_CHAINS(__m512d, _mm512_set1_pd, _mm512_fmadd_pd, _mm512_add_pd);
}

#undef VREK_FMA_CHAINS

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

// GFLOP/s of loop, which does flops_per_round per round: best of five
// runs of at least seconds / 5, since noise only ever lowers it.
double loop_gflops(double (*loop)(long), double flops_per_round, double seconds) {
    long rounds = 1;
    double t = loop(rounds);
    while (t < seconds / 5) {
        rounds *= 2;
        t = loop(rounds);
    }
    double best = t;
    for (int k = 0; k < 4; ++k) best = std::min(best, loop(rounds));
    return flops_per_round * rounds / best * 1e-9;
}

}  // namespace

Peak measure_fma_peak(double seconds) {
    Peak p;
    if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))) {
        p.gflops = loop_gflops(plain_loop, kInner * kAccumulators * 2.0, seconds);
        p.method = "no AVX2/FMA: scalar multiply-add, 12 accumulators";
        return p;
    }
    const double avx2 = loop_gflops(fma_loop, kInner * kAccumulators * 8.0, seconds);
    const double avx512 =
        __builtin_cpu_supports("avx512f") ? loop_gflops(fma512_loop, kInner * kAccumulators * 16.0, seconds) : 0;
    char text[160];
    if (avx512 > avx2 * 1.05) {
        p.gflops = avx512;
        std::snprintf(text, sizeof text,
                      "AVX-512 FMA, 12 independent 8-wide accumulators; AVX2 FMA: %.1f GFLOP/s",
                      avx2);
    } else {
        p.gflops = avx2;
        std::snprintf(text, sizeof text, "AVX2 FMA, 12 independent 4-wide accumulators%s",
                      avx512 > 0 ? "; AVX-512 runs no faster" : "");
    }
    p.method = text;
    return p;
}

}  // namespace report
