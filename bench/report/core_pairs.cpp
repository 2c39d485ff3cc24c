#include "core_pairs.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

namespace report {

namespace {

constexpr int kMaxCpus = 16;
constexpr int kWarmUp = 2000, kRoundTrips = 50000;

bool pin_to(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// A line of its own, so that nothing else either thread touches shares it.
struct alignas(64) Flag {
    std::atomic<int> value{0};
    char pad[64 - sizeof(std::atomic<int>)];
};

// One way, in nanoseconds: half a round trip of a line between a and b,
// timed after a warm-up that waits for the partner to be running on b.
double handoff_ns(int a, int b) {
    const auto flag = std::make_unique<Flag>();
    std::atomic<int>& f = flag->value;
    const int total = kWarmUp + kRoundTrips;
    std::thread partner([&f, b, total] {
        pin_to(b);
        for (int i = 0; i < total; ++i) {
            while (f.load(std::memory_order_acquire) != 2 * i + 1) {
            }
            f.store(2 * i + 2, std::memory_order_release);
        }
    });
    pin_to(a);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < total; ++i) {
        if (i == kWarmUp) t0 = std::chrono::steady_clock::now();
        f.store(2 * i + 1, std::memory_order_release);
        while (f.load(std::memory_order_acquire) != 2 * i + 2) {
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    partner.join();
    return s / kRoundTrips / 2 * 1e9;
}

}  // namespace

CorePairs measure_core_pairs() {
    CorePairs out;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return out;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && static_cast<int>(cpus.size()) < kMaxCpus; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    out.cpus = static_cast<int>(cpus.size());
    if (out.cpus < 2) return out;
    std::vector<double> ns;
    // On a thread of its own, so that this process's affinity is left as it was.
    std::thread([&] {
        for (std::size_t i = 0; i < cpus.size(); ++i)
            for (std::size_t j = i + 1; j < cpus.size(); ++j) ns.push_back(handoff_ns(cpus[i], cpus[j]));
    }).join();
    std::sort(ns.begin(), ns.end());
    out.pairs = static_cast<int>(ns.size());
    out.fastest_ns = ns.front();
    out.median_ns = ns[ns.size() / 2];
    out.slowest_ns = ns.back();
    out.near_pairs = static_cast<int>(std::count_if(ns.begin(), ns.end(), [&](double t) { return t < 2 * ns.front(); }));
    return out;
}

std::string describe(const CorePairs& c) {
    if (c.cpus < 2) return "one CPU";
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%d pairs of %d CPUs: a cache line went one way in %.0f ns at the fastest, %.0f median, %.0f at "
                  "the slowest; %d pairs under twice the fastest",
                  c.pairs, c.cpus, c.fastest_ns, c.median_ns, c.slowest_ns, c.near_pairs);
    return buf;
}

}  // namespace report
