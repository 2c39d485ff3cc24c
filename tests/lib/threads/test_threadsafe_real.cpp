// Thread-safe plans (VREK_FLAG_128) executed by several threads at once.
#include <thread>

#include "../real/real_reference.h"

namespace {

using namespace realtest;

// Two plans, one of length 96 and one of 6 by 9, are executed by four threads at once and must
// reproduce, bit for bit, a single run made before the threads start. The threads share the plans
// and the inputs, while outputs and failure counters are separate for each thread.
TEST(RealThreadSafe, OnePlanRunsOnSeveralThreadsAtOnce) {
    const int n = 96, kThreads = 4, kRounds = 50;
    rvrek_plan f = rvrek_create_plan(n, VREK_FORWARD, VREK_FLAG_128);
    const int dims[2] = {6, 9};
    rvreknd_plan g = rvreknd_create_plan(2, dims, VREK_FORWARD, VREK_FLAG_128);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);

    std::vector<double> x(n);
    for (double& v : x) v = random_real();
    std::vector<double> want(n);
    rvrek(f, 1, x.data(), 1, n, want.data(), 1, n);
    std::vector<double> xr(54);
    for (double& v : xr) v = random_real();
    // The last dimension keeps 9 / 2 + 1 = 5 complex values, so 6 * 9 = 54 reals become 6 * 5 =
    // 30.
    CVec want_nd(6 * 5);
    rvreknd_one_real_to_complex(g, xr.data(), want_nd.data());

    std::vector<int> bad(kThreads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            std::vector<double> y(n);
            CVec c(want_nd.size());
            for (int r = 0; r < kRounds; ++r) {
                rvrek(f, 1, x.data(), 1, n, y.data(), 1, n);
                rvreknd_one_real_to_complex(g, xr.data(), c.data());
                // Bits are compared, not a tolerance, so even a rounding difference between runs
                // counts.
                bad[t] += std::memcmp(y.data(), want.data(), n * sizeof(double)) != 0;
                bad[t] += std::memcmp(c.data(), want_nd.data(), c.size() * sizeof(vrek_complex)) != 0;
            }
        });
    for (std::thread& th : pool) th.join();
    EXPECT_EQ(bad, std::vector<int>(kThreads, 0));
    rvrek_destroy_plan(f);
    rvreknd_destroy_plan(g);
    vrek_check_memory_leaks();
}

}  // namespace
