// Shared pieces of the thread tests: a scope that sets the thread count for
// the plans created inside it, and random test data.
#pragma once

#include <cstring>
#include <random>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace threadtest {

// Plans created while it lives carry `count`; the default 1 comes back after.
class ThreadCount {
public:
    explicit ThreadCount(int count) { vrek_set_threads(count); }
    ~ThreadCount() { vrek_set_threads(1); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

inline std::vector<double> random_doubles(std::size_t count, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) x = d(g);
    return v;
}

inline std::vector<vrek_complex> random_complex(std::size_t count, unsigned seed) {
    const std::vector<double> d = random_doubles(2 * count, seed);
    std::vector<vrek_complex> v(count);
    std::memcpy(v.data(), d.data(), d.size() * sizeof(double));
    return v;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace threadtest
