// The library called from several user threads at once: planning with
// wisdom traffic, threaded plans competing for the workers, one shared
// thread-safe plan, and threaded plans called from inside a parallel region.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "thread_helpers.h"
#include "threads.h"

namespace {

using threadtest::random_complex;
using threadtest::random_doubles;
using threadtest::ThreadCount;

// Two counters are needed: the thread-local one lets a planner see whether the hook ran on its own
// thread, and the atomic one can still be read by the main thread after the planners have
// finished.
thread_local int hook_calls_here = 0;
std::atomic<int> hook_calls_total{0};
void counting_hook(vrek_plan) {
    ++hook_calls_here;
    ++hook_calls_total;
}

TEST(Concurrency, PlanningWithWisdomTrafficFromSeveralThreads) {
    vrek_forget_wisdom();
    // The hook is set before the first thread starts and cleared after the last has been joined,
    // so the pointer never changes while a planner could be using it.
    vrek_plan_hook = counting_hook;
    constexpr int kPlanners = 5, kRounds = 12;
    const int sizes[] = {12, 48, 100, 243, 1000, 97};
    std::atomic<int> bad{0};
    std::atomic<bool> planning{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < kPlanners; ++t)
        pool.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                // The offset t gives the planners different sizes in the same round: 12, 48, 100,
                // 243 and 1000 in round 0.
                const int n = sizes[(t + r) % 6];
                // Rounds 0, 3, 6 and 9 measure and the others estimate, so both ways of planning
                // meet the wisdom traffic.
                const int flags = (r % 3 == 0 ? VREK_MEASURE : VREK_ESTIMATE) | VREK_USE_WISDOM;
                // Only this thread changes its counter, so any increase across the call comes from
                // this very creation and not from another planner.
                const int before = hook_calls_here;
                vrek_plan c = vrek_create_plan(n, r % 2 ? VREK_FORWARD : VREK_BACKWARD, flags);
                if (!c || hook_calls_here == before) ++bad;  // the hook runs on the creating thread
                rvrek_plan f = rvrek_create_plan(n, VREK_FORWARD, flags);
                // The remainder keeps the second dimension between 2 and 21; n = 12 gives 14, and
                // n = 100 gives 2.
                vreknd_plan g = vrek2d_create_plan(n % 20 + 2, 6, VREK_FORWARD, flags);
                rvreknd_plan h = rvrek2d_create_plan(6, n % 20 + 2, VREK_BACKWARD, flags | VREK_IN_PLACE);
                if (!f || !g || !h) ++bad;
                vrek_destroy_plan(c);
                rvrek_destroy_plan(f);
                vreknd_destroy_plan(g);
                rvreknd_destroy_plan(h);
            }
        });
    // This thread exports, imports and empties the store for as long as planning goes on, so
    // planners may find it full, partly filled or empty at any moment. Every exported text must
    // import again, whatever was being recorded meanwhile.
    std::thread wisdom([&] {
        while (planning.load()) {
            char* text = vrek_export_wisdom_to_string();
            if (!text || vrek_import_wisdom_from_string(text) != 0) ++bad;
            vrek_free(text);
            vrek_forget_wisdom();
        }
    });
    for (auto& th : pool) th.join();
    // The flag may only fall after the planners are joined, so that the traffic lasts as long as
    // they do. It must fall before the wisdom thread is joined, or that join would wait forever.
    planning = false;
    wisdom.join();
    vrek_plan_hook = nullptr;
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(hook_calls_total.load(), 0);
    // Entries recorded after the last pass of the wisdom thread may still be in the store, and
    // have to be dropped before the leak check.
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

// A problem with its plan made under some count, and the serial answer.
struct Problem {
    // The problems are deleted through pointers to this base, so the destructor must be virtual
    // for the derived ones to destroy their plans.
    virtual ~Problem() = default;
    virtual std::vector<double> run() = 0;
};

// The plan is made in the constructor, under the thread count in force there. run() writes into a
// vector of its own, which lets several threads call it on one object. The transforms are
// interleaved, with stride howmany and distance 1.
struct ComplexBatch : Problem {
    vrek_plan p;
    int n, howmany;
    std::vector<vrek_complex> in;
    ComplexBatch(int n_, int h, int flags) : n(n_), howmany(h), in(random_complex(std::size_t(n_) * h, 3u)) {
        p = vrek_create_plan(n, VREK_FORWARD, flags);
    }
    ~ComplexBatch() override { vrek_destroy_plan(p); }
    std::vector<double> run() override {
        std::vector<double> out(2 * in.size());
        vrek(p, howmany, in.data(), howmany, 1, reinterpret_cast<vrek_complex*>(out.data()), howmany, 1);
        return out;
    }
};

struct ComplexNd : Problem {
    vreknd_plan p;
    std::vector<vrek_complex> in;
    ComplexNd(int nx, int ny) : in(random_complex(std::size_t(nx) * ny, 5u)) {
        p = vrek2d_create_plan(nx, ny, VREK_BACKWARD, VREK_ESTIMATE);
    }
    ~ComplexNd() override { vreknd_destroy_plan(p); }
    std::vector<double> run() override {
        std::vector<double> out(2 * in.size());
        vreknd_one(p, in.data(), reinterpret_cast<vrek_complex*>(out.data()));
        return out;
    }
};

// Unlike the complex batch, these transforms lie end to end, each starting n doubles after the one
// before.
struct RealBatch : Problem {
    rvrek_plan p;
    int n, howmany;
    std::vector<double> in;
    RealBatch(int n_, int h) : n(n_), howmany(h), in(random_doubles(std::size_t(n_) * h, 9u)) {
        p = rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    }
    ~RealBatch() override { rvrek_destroy_plan(p); }
    std::vector<double> run() override {
        std::vector<double> out(in.size());
        rvrek(p, howmany, in.data(), 1, n, out.data(), 1, n);
        return out;
    }
};

struct RealNdInPlace : Problem {
    rvreknd_plan p;
    int nx, ny;
    std::vector<double> in;
    // Each row has room for y / 2 + 1 complex values: for 64 x 96 that is 98 doubles a row and
    // 6272 in all.
    RealNdInPlace(int x, int y) : nx(x), ny(y), in(random_doubles(std::size_t(x) * 2 * (y / 2 + 1), 21u)) {
        p = rvrek2d_create_plan(nx, ny, VREK_FORWARD, VREK_IN_PLACE);
    }
    ~RealNdInPlace() override { rvreknd_destroy_plan(p); }
    std::vector<double> run() override {
        // The transform overwrites its data, so each run works on a copy; otherwise a second run
        // would start from the result of the first.
        std::vector<double> data = in;
        rvreknd_one_real_to_complex(p, data.data(), nullptr);
        return data;
    }
};

std::vector<std::unique_ptr<Problem>> make_problems(int count) {
    // The count holds only while the plans are created and ends on return, before any of them
    // runs. The order of the list is fixed, so index k names the same problem for every count.
    ThreadCount scope(count);
    std::vector<std::unique_ptr<Problem>> v;
    v.emplace_back(new ComplexBatch(1024, 48, VREK_ESTIMATE));
    v.emplace_back(new ComplexNd(96, 64));
    v.emplace_back(new RealBatch(2048, 40));
    v.emplace_back(new RealNdInPlace(64, 96));
    v.emplace_back(new ComplexBatch(600, 40, VREK_FLAG_128));
    return v;
}

TEST(Concurrency, ThreadedPlansCompetingForTheWorkersGiveTheSerialResults) {
    std::vector<std::vector<double>> want;
    // The temporary list lives until the loop ends, and its plans are then destroyed, leaving only
    // the expected results.
    for (auto& p : make_problems(1)) want.push_back(p->run());
    auto threaded = make_problems(4);
    std::atomic<int> bad{0};
    std::vector<std::thread> users;
    for (std::size_t k = 0; k < threaded.size(); ++k)
        users.emplace_back([&, k] {
            // Each user thread keeps to one problem, so plans made without VREK_FLAG_128 are never
            // run by two threads at once. The vectors are compared for exact equality, and each
            // mismatch adds one to the count.
            for (int r = 0; r < 15; ++r) bad += threaded[k]->run() != want[k];
        });
    for (auto& u : users) u.join();
    EXPECT_EQ(bad.load(), 0);
    // The plans belong to the problems and have to go before the leak check.
    threaded.clear();
    vrek_check_memory_leaks();
}

TEST(Concurrency, OneThreadSafeThreadedPlanSharedByManyThreads) {
    ComplexBatch serial(512, 64, VREK_FLAG_128);
    const std::vector<double> want = serial.run();
    ThreadCount scope(3);
    // All six threads run this one plan, 180 times in total, so the flag is essential here. Input
    // and plan are shared, while each run has its own output.
    ComplexBatch shared(512, 64, VREK_FLAG_128);
    std::atomic<int> bad{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 6; ++t)
        users.emplace_back([&] {
            for (int r = 0; r < 30; ++r) bad += shared.run() != want;
        });
    for (auto& u : users) u.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(Concurrency, ThreadedPlansCalledInsideAParallelRegionRunThereSerially) {
    std::vector<std::vector<double>> want;
    for (auto& p : make_problems(1)) want.push_back(p->run());
    auto threaded = make_problems(8);
    std::atomic<int> bad{0};
    // Five items for five threads, with alignment and minimum chunk 1, make five chunks of one
    // problem each. The plans were made for 8 threads but are called inside a region, where nested
    // splitting stays on the calling thread.
    vrk::threads::parallel_for(static_cast<int>(threaded.size()), static_cast<std::int64_t>(threaded.size()), 1, 1,
                               [&](std::int64_t b, std::int64_t e, int) {
                                   for (std::int64_t k = b; k < e; ++k) bad += threaded[k]->run() != want[k];
                               });
    EXPECT_EQ(bad.load(), 0);
    threaded.clear();
    vrek_check_memory_leaks();
}

}  // namespace
