// A thread-safe plan (VREK_FLAG_128) executed by several threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "../nd/nd_reference.h"

// Four threads execute one plan at once, twenty rounds each, and their results are compared with a
// naive transform computed beforehand. They share the plan, the input and the reference; each has
// its own buffers and its own slot in worst, so no lock is needed. The expectations run on the
// main thread after the joins.
TEST(NdThreads, ThreadSafePlanRunsConcurrently) {
    const ndtest::Shape s{12, 9, 4};
    const std::int64_t n = ndtest::points(s);
    const auto x = ndtest::random_vector(n, 5u);
    const auto want = ndtest::naive_dft(s, VREK_FORWARD, x);
    vreknd_plan p = vreknd_create_plan(3, s.data(), VREK_FORWARD, VREK_FLAG_128);
    ASSERT_NE(p, nullptr);

    constexpr int kThreads = 4, kRounds = 20;
    double worst[kThreads] = {};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            // Interleaved pairs: every pass gathers into per-call scratch.
            std::vector<vrek_complex> in(2 * n), out(2 * n);
            for (std::int64_t k = 0; k < n; ++k) in[2 * k] = in[2 * k + 1] = x[k];
            for (int r = 0; r < kRounds; ++r) {
                // Stride 2 and distance 1: element k of transform c sits at 2 * k + c, so the
                // error check starts at out + c and steps by 2.
                vreknd(p, 2, in.data(), 2, 1, out.data(), 2, 1);
                for (int c = 0; c < 2; ++c)
                    worst[t] = std::max(worst[t], ndtest::relative_error(out.data() + c, 2, want));
            }
        });
    for (auto& th : pool) th.join();
    for (double e : worst) EXPECT_LT(e, ndtest::kTolerance);
    vreknd_destroy_plan(p);
    vrek_check_memory_leaks();
}
