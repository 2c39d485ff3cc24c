// The planner: the hook sees every plan it builds, fully executable;
// MEASURE and ESTIMATE agree; wisdom is recorded and read back only when
// asked for; bad input gives null plans or a clear fatal error; plans give
// every byte back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plan_record.h"
#include "reference.h"
#include <vrek/vrek.h>

namespace {

struct Seen {
    int n, dir;
    double error;
};
std::vector<Seen> seen;

// Validates the plan it is given the way a paranoid caller would: random
// input from rand(), buffers from the library, one transform.
void validating_hook(vrek_plan p) {
    const int n = p->n;
    auto* x = static_cast<vrek_complex*>(vrek_malloc(n * sizeof(vrek_complex)));
    auto* work = static_cast<vrek_complex*>(vrek_malloc(n * sizeof(vrek_complex)));
    auto* y = static_cast<vrek_complex*>(vrek_malloc(n * sizeof(vrek_complex)));
    for (int j = 0; j < n; ++j) x[j] = {std::rand() / (double)RAND_MAX - 0.5, std::rand() / (double)RAND_MAX - 0.5};
    std::memcpy(work, x, n * sizeof(vrek_complex));
    vrek(p, 1, work, 1, n, y, 1, n);
    const vrek_complex* result = (p->flags & VREK_IN_PLACE) ? work : y;
    seen.push_back({n, p->dir, ref::relative_error(result, 1, ref::transform(ref::widen(x, n), p->dir))});
    vrek_free(y);
    vrek_free(work);
    vrek_free(x);
}

std::string recipe_line(vrek_plan p) {
    testing::internal::CaptureStdout();
    vrek_print_plan(p);
    std::string text = testing::internal::GetCapturedStdout();
    std::size_t at = text.find("recipe: ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
}

class HookTest : public testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        vrek_plan_hook = validating_hook;
    }
    void TearDown() override { vrek_plan_hook = nullptr; }
    int count(int n) const {
        int c = 0;
        for (const Seen& s : seen) c += s.n == n;
        return c;
    }
    void expect_all_correct() const {
        for (const Seen& s : seen) {
            EXPECT_TRUE(s.dir == VREK_FORWARD || s.dir == VREK_BACKWARD);
            EXPECT_LT(s.error, 1e-14) << "hooked plan n = " << s.n << " dir = " << s.dir;
        }
    }
};

// Rader of 1009 runs both transforms of its convolution with one forward
// plan of 1008: that inner plan reaches the hook, then the plan itself does.
TEST_F(HookTest, EstimateShowsSubPlansThenThePlan) {
    vrek_plan p = vrek_create_plan(1009, VREK_BACKWARD, VREK_ESTIMATE);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].n, 1008);
    EXPECT_EQ(seen[0].dir, VREK_FORWARD);
    EXPECT_EQ(seen[1].n, 1009);
    EXPECT_EQ(seen[1].dir, VREK_BACKWARD);
    expect_all_correct();
    // What the hook does must not change the plan.
    vrek_plan_hook = nullptr;
    vrek_plan q = vrek_create_plan(1009, VREK_BACKWARD, VREK_ESTIMATE);
    EXPECT_EQ(recipe_line(p), recipe_line(q));
    vrek_destroy_plan(q);
    vrek_destroy_plan(p);
}

TEST_F(HookTest, MeasureShowsEveryCandidate) {
    vrek_plan p = vrek_create_plan(100, VREK_FORWARD, VREK_MEASURE | VREK_FLAG_128);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(count(100), 2);
    expect_all_correct();
    vrek_destroy_plan(p);
    // A measured prime: its candidates' inner transforms are shown too.
    seen.clear();
    p = vrek_create_plan(37, VREK_BACKWARD, VREK_MEASURE);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(count(37), 1);
    EXPECT_GT(static_cast<int>(seen.size()), count(37));
    expect_all_correct();
    vrek_destroy_plan(p);
}

TEST(Planner, MeasureAndEstimateAgree) {
    for (int n : {64, 100, 1009, 12288})
        for (int flags : {0, VREK_IN_PLACE}) {
            std::vector<vrek_complex> x = ref::random_input(n, n), a = x, b = x;
            vrek_plan pe = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE | flags);
            vrek_plan pm = vrek_create_plan(n, VREK_FORWARD, VREK_MEASURE | flags);
            ASSERT_TRUE(pe && pm);
            std::vector<vrek_complex> ya(n), yb(n);
            vrek_one(pe, a.data(), ya.data());
            vrek_one(pm, b.data(), yb.data());
            const vrek_complex* ra = (flags & VREK_IN_PLACE) ? a.data() : ya.data();
            const vrek_complex* rb = (flags & VREK_IN_PLACE) ? b.data() : yb.data();
            EXPECT_LT(ref::relative_error(rb, 1, ref::widen(ra, n)), 2e-15) << "n = " << n;
            vrek_destroy_plan(pe);
            vrek_destroy_plan(pm);
        }
}

std::string exported() {
    char* s = vrek_export_wisdom_to_string();
    std::string text = s;
    vrek_free(s);
    return text;
}

TEST(Wisdom, RecordedByMeasureAndReadBack) {
    vrek_forget_wisdom();
    vrek_plan m = vrek_create_plan(256, VREK_FORWARD, VREK_MEASURE);
    EXPECT_EQ(exported().find("cplx"), std::string::npos) << "wisdom written without VREK_USE_WISDOM";
    vrek_destroy_plan(m);

    m = vrek_create_plan(256, VREK_FORWARD, VREK_MEASURE | VREK_USE_WISDOM);
    EXPECT_NE(exported().find("cplx 256 -1 0 "), std::string::npos);
    vrek_plan e = vrek_create_plan(256, VREK_FORWARD, VREK_ESTIMATE | VREK_USE_WISDOM);
    EXPECT_EQ(recipe_line(e), recipe_line(m));
    vrek_destroy_plan(e);
    vrek_destroy_plan(m);
    vrek_forget_wisdom();
}

// A multi-dimensional MEASURE plan keeps the sub-plans that ran its whole
// array faster, which may be ESTIMATE's rather than those measured alone;
// wisdom then holds the ones it kept.
TEST(Wisdom, MultiDimensionalPlansRecordTheSubPlansTheyKeep) {
    const std::vector<std::vector<int>> shapes = {{1024, 32}, {64, 64}, {12, 10, 16}};
    for (const std::vector<int>& dims : shapes) {
        vrek_forget_wisdom();
        vreknd_plan p = vreknd_create_plan(static_cast<int>(dims.size()), dims.data(), VREK_FORWARD,
                                           VREK_MEASURE | VREK_USE_WISDOM);
        ASSERT_NE(p, nullptr);
        testing::internal::CaptureStdout();
        vreknd_print_plan(p);
        const std::string printed = testing::internal::GetCapturedStdout();
        for (int n : dims) {
            vrek_plan wise = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE | VREK_USE_WISDOM);
            EXPECT_NE(printed.find(recipe_line(wise)), std::string::npos) << "n = " << n << "\n" << printed;
            vrek_destroy_plan(wise);
        }
        vreknd_destroy_plan(p);
    }
    vrek_forget_wisdom();
}

TEST(Wisdom, ImportChecksComplexRecipes) {
    vrek_forget_wisdom();
    const char* bad[] = {
        "vrek-wisdom 1\ncplx 64 -1 0 stockham(64,4,4)\nend\n",          // factors multiply to 16
        "vrek-wisdom 1\ncplx 66 -1 0 stockham(66,66)\nend\n",           // no such kernel
        "vrek-wisdom 1\ncplx 74 -1 0 codelet(74)\nend\n",                // no codelet of that length
        "vrek-wisdom 1\ncplx 16 -1 0 codelet(16,4)\nend\n",              // a codelet has no factors
        "vrek-wisdom 1\ncplx 16 -1 0 codelet(32)\nend\n",                // of the wrong length
        "vrek-wisdom 1\ncplx 64 -1 0 spiral(64)\nend\n",                // unknown node
        "vrek-wisdom 1\ncplx 37 1 0 bluestein(37,64,stockham(32,2,16))\nend\n",  // sub-plan of the wrong length
        "vrek-wisdom 1\ncplx 35 1 0 rader(35,stockham(34,2,17))\nend\n",         // Rader needs a prime
        "vrek-wisdom 1\ncplx 64 0 0 stockham(64,4,16)\nend\n",          // no such direction
    };
    for (const char* text : bad) {
        EXPECT_NE(vrek_import_wisdom_from_string(text), 0) << text;
        EXPECT_EQ(exported().find("cplx"), std::string::npos);
    }
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 64 -1 0 stockham(64,4,16)\n"
                                             "cplx 37 1 0 bluestein(37,80,stockham(80,16,5))\nend\n"),
              0);
    vrek_plan p = vrek_create_plan(64, VREK_FORWARD, VREK_USE_WISDOM);
    vrek_plan q = vrek_create_plan(37, VREK_BACKWARD, VREK_USE_WISDOM);
    EXPECT_EQ(recipe_line(p), "recipe: stockham(64,4,16)");
    EXPECT_EQ(recipe_line(q), "recipe: bluestein(37,80,stockham(80,16,5))");
    std::vector<vrek_complex> x = ref::random_input(37, 5), y(37);
    vrek_one(q, x.data(), y.data());
    EXPECT_LT(ref::relative_error(y.data(), 1, ref::transform(ref::widen(x.data(), 37), VREK_BACKWARD)), 1e-15);
    vrek_destroy_plan(q);
    vrek_destroy_plan(p);
    vrek_forget_wisdom();
}

// Wisdom of the earlier two-pass form (named by its first pass) stays valid.
TEST(Wisdom, EarlierTwoPassLinesStillImport) {
    vrek_forget_wisdom();
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 256 -1 0 twopass(256,16)\n"
                                             "cplx 128 1 0 twopass(128,8)\nend\n"),
              0);
    for (int n : {256, 128}) {
        const int dir = n == 256 ? VREK_FORWARD : VREK_BACKWARD;
        vrek_plan p = vrek_create_plan(n, dir, VREK_USE_WISDOM);
        EXPECT_EQ(recipe_line(p).rfind("recipe: twopass(", 0), 0u) << recipe_line(p);
        std::vector<vrek_complex> x = ref::random_input(n, 3), y(n);
        vrek_one(p, x.data(), y.data());
        EXPECT_LT(ref::relative_error(y.data(), 1, ref::transform(ref::widen(x.data(), n), dir)), 1e-15);
        vrek_destroy_plan(p);
    }
    // A radix of neither form, and quarters where only the eighths exist.
    EXPECT_NE(vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 256 -1 0 twopass(256,2)\nend\n"), 0);
    EXPECT_NE(vrek_import_wisdom_from_string("vrek-wisdom 1\ncplx 4096 -1 0 twopass(4096,4)\nend\n"), 0);
    vrek_forget_wisdom();
}

// n = 2 through `levels` Bluestein convolutions, each four times the last
// (within its own m <= 4n), down to a Stockham leaf.
std::string nested_bluestein(int levels) {
    std::string text, tail;
    long long n = 2;
    for (int k = 0; k < levels; ++k, n *= 4) {
        text += "bluestein(" + std::to_string(n) + "," + std::to_string(4 * n) + ",";
        tail += ")";
    }
    std::string leaf = "stockham(" + std::to_string(n);
    for (long long m = n; m > 1; m /= 2) leaf += ",2";
    return text + leaf + ")" + tail;
}

TEST(Wisdom, ImportBoundsTheWholeRecipe) {
    vrek_forget_wisdom();
    // Every level is sound on its own; the tree is a transform of 2^20 points
    // run 2^9 times (and 2^4 times for the one within the depth limit).
    const std::string good = "cplx 16 -1 0 stockham(16,4,4)\n";
    for (int levels : {4, 9}) {
        const std::string text = "vrek-wisdom 1\n" + good + "cplx 2 -1 0 " + nested_bluestein(levels) + "\nend\n";
        EXPECT_NE(vrek_import_wisdom_from_string(text.c_str()), 0) << text;
        EXPECT_EQ(exported(), "vrek-wisdom 1\nend\n") << "a refused import added entries";
    }
    // One level of it is what a planner might choose, and is accepted.
    ASSERT_EQ(vrek_import_wisdom_from_string(("vrek-wisdom 1\ncplx 2 -1 0 " + nested_bluestein(1) + "\nend\n").c_str()),
              0);
    vrek_forget_wisdom();

    // Whatever MEASURE chooses reads back, primes and convolutions included.
    for (int n : {2, 3, 13, 97, 100, 1009, 1536, 8191, 10007, 65537})
        for (int flags : {0, VREK_IN_PLACE | VREK_NO_BATCHING}) {
            vrek_plan p = vrek_create_plan(n, VREK_BACKWARD, VREK_MEASURE | VREK_USE_WISDOM | flags);
            ASSERT_NE(p, nullptr);
            vrek_destroy_plan(p);
        }
    const std::string text = exported();
    vrek_forget_wisdom();
    EXPECT_EQ(vrek_import_wisdom_from_string(text.c_str()), 0) << text;
    EXPECT_EQ(exported(), text);
    vrek_forget_wisdom();
}

TEST(Api, RefusedArguments) {
    for (int n : {0, -1, -1000}) EXPECT_EQ(vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE), nullptr);
    for (int dir : {0, 2, -2}) EXPECT_EQ(vrek_create_plan(8, dir, VREK_MEASURE), nullptr);
    vrek_destroy_plan(nullptr);
}

TEST(ApiDeathTest, BadHandlesEndTheProgram) {
    vrek_complex z[4] = {};
    EXPECT_EXIT(vrek(nullptr, 1, z, 1, 4, z, 1, 4), testing::ExitedWithCode(2), "null plan");
    vrk::PlanRecordBase real{{4, 1, VREK_FORWARD, 0}, vrk::PlanKind::real1d, nullptr, 1};
    EXPECT_EXIT(vrek(&real.pub, 1, z, 1, 4, z, 1, 4), testing::ExitedWithCode(2), "vrek: not a complex plan");
}

bool printed_real = false;
void print_real(const vrk::PlanRecordBase*) { printed_real = true; }

TEST(Api, PrintDispatchesOnTheRecord) {
    vrk::PlanRecordBase real{{4, 1, VREK_FORWARD, 0}, vrk::PlanKind::real1d, print_real, 1};
    vrek_print_plan(&real.pub);
    EXPECT_TRUE(printed_real);
    vrek_plan p = vrek_create_plan(90, VREK_FORWARD, VREK_ESTIMATE);
    EXPECT_EQ(recipe_line(p).rfind("recipe: stockham(90,", 0), 0u);
    vrek_destroy_plan(p);
}

// Thread-safe plans keep no scratch of their own: several threads may run
// one plan at once (small lengths use stack scratch, 1009 heap scratch).
TEST(Planner, ThreadSafePlansRunConcurrently) {
    for (int n : {64, 1009}) {
        vrek_plan p = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE | VREK_FLAG_128);
        const int howmany = 3;
        std::vector<vrek_complex> x = ref::random_input(n * howmany, 7), want(n * howmany);
        vrek(p, howmany, x.data(), 1, n, want.data(), 1, n);
        std::vector<std::vector<vrek_complex>> got(4, std::vector<vrek_complex>(n * howmany));
        std::vector<std::thread> threads;
        for (auto& g : got)
            threads.emplace_back([&, out = g.data()] {
                for (int r = 0; r < 50; ++r) vrek(p, howmany, x.data(), 1, n, out, 1, n);
            });
        for (auto& t : threads) t.join();
        for (auto& g : got) EXPECT_EQ(std::memcmp(g.data(), want.data(), want.size() * sizeof(vrek_complex)), 0);
        vrek_destroy_plan(p);
    }
}

// Both directions of a convolution length share their tables, which
// threads may build at the same time: every plan still computes its own
// direction, whichever thread built what it shares.
TEST(Planner, ConcurrentPrimePlansShareTables) {
    const int lengths[] = {1009, 4099};
    std::vector<std::vector<ref::LC>> want[2];
    std::vector<vrek_complex> x[2];
    for (int i = 0; i < 2; ++i) {
        x[i] = ref::random_input(lengths[i], 11 + i);
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) want[i].push_back(ref::transform(ref::widen(x[i].data(), lengths[i]), dir));
    }
    double worst[8] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < 6; ++r) {
                const int i = (t + r) % 2, d = (t / 2 + r) % 2;
                vrek_plan p = vrek_create_plan(lengths[i], d ? VREK_BACKWARD : VREK_FORWARD, VREK_FLAG_128);
                std::vector<vrek_complex> y(lengths[i]);
                vrek_one(p, x[i].data(), y.data());
                vrek_destroy_plan(p);
                worst[t] = std::max(worst[t], ref::relative_error(y.data(), 1, want[i][d]));
            }
        });
    for (auto& t : threads) t.join();
    for (double e : worst) EXPECT_LT(e, 2e-15);
    vrek_forget_wisdom();
    vrek_check_memory_leaks();  // the shared tables went with their last plan
}

// Many creations and destructions against a full planner: at the end
// every block is returned (the leak check ends the program otherwise).
TEST(Planner, ChurnReturnsEveryByte) {
    std::vector<vrek_plan> slots(200, nullptr);
    unsigned s = 12345;
    for (int i = 0; i < 2000; ++i) {
        s = s * 1103515245u + 12345u;
        int slot = (s >> 8) % 200;
        int n = static_cast<int>((s >> 4) % 2048) + 1;
        vrek_destroy_plan(slots[slot]);
        slots[slot] = vrek_create_plan(n, (s & 1) ? VREK_FORWARD : VREK_BACKWARD, (s & 2) ? VREK_FLAG_128 : 0);
        ASSERT_NE(slots[slot], nullptr);
    }
    for (vrek_plan& p : slots) vrek_destroy_plan(p);
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

}  // namespace
