// Batches, strides, in place, the flags that change how passes run, and the
// other creation calls: every result against the naive DFT, every gap and an
// out-of-place input checked bit for bit.
#include <gtest/gtest.h>

#include <cstring>

#include "nd_reference.h"

using ndtest::Shape;

namespace {

constexpr int kBatch = 3;  // transforms prepared per shape

struct Prepared {
    Shape shape;
    int dir;
    std::int64_t n;
    std::vector<std::vector<vrek_complex>> x;
    std::vector<std::vector<ndtest::LComplex>> want;
};

Prepared prepare(const Shape& s, int dir) {
    Prepared c{s, dir, ndtest::points(s), {}, {}};
    for (int t = 0; t < kBatch; ++t) {
        c.x.push_back(ndtest::random_vector(c.n, 101u * (t + 1) + static_cast<unsigned>(c.n)));
        c.want.push_back(ndtest::naive_dft(s, dir, c.x.back()));
    }
    return c;
}

struct Layout {
    int howmany, istride, idist, ostride, odist;
    bool in_place;
    bool via_one;  // vreknd_one instead of vreknd (howmany 1, unit strides)
};

// Each position gets its own value, one no transform here produces.
vrek_complex sentinel(std::int64_t k) { return {1.0e6 + static_cast<double>(k), -3.0e6 - static_cast<double>(k)}; }

bool same_bits(const vrek_complex& a, const vrek_complex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string describe(const Prepared& c, const Layout& L, int flags) {
    return ndtest::name_of(c.shape) + " dir " + std::to_string(c.dir) + " flags " + std::to_string(flags) +
           " howmany " + std::to_string(L.howmany) + " in " + std::to_string(L.istride) + "/" +
           std::to_string(L.idist) + " out " + std::to_string(L.ostride) + "/" + std::to_string(L.odist) +
           (L.in_place ? " in place" : "") + (L.via_one ? " one" : "");
}

void check(vreknd_plan p, const Prepared& c, const Layout& L, int flags) {
    SCOPED_TRACE(describe(c, L, flags));
    const std::int64_t n = c.n, h = L.howmany;
    const std::int64_t is = L.istride, id = L.idist;
    const std::int64_t os = L.in_place ? is : L.ostride, od = L.in_place ? id : L.odist;
    // Two spare elements past the last used one catch overruns.
    const std::int64_t in_len = (h - 1) * id + (n - 1) * is + 3;
    const std::int64_t out_len = (h - 1) * od + (n - 1) * os + 3;

    std::vector<vrek_complex> in(in_len), out(L.in_place ? 0 : out_len);
    for (std::int64_t k = 0; k < in_len; ++k) in[k] = sentinel(k);
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(out.size()); ++k) out[k] = sentinel(k + in_len);
    for (std::int64_t t = 0; t < h; ++t)
        for (std::int64_t q = 0; q < n; ++q) in[t * id + q * is] = c.x[t][q];
    const std::vector<vrek_complex> saved = in;

    vrek_complex* dst = L.in_place ? nullptr : out.data();
    if (L.via_one)
        vreknd_one(p, in.data(), dst);
    else
        vreknd(p, L.howmany, in.data(), L.istride, L.idist, dst, L.ostride, L.odist);

    std::vector<vrek_complex>& res = L.in_place ? in : out;
    std::vector<char> used(res.size(), 0);
    for (std::int64_t t = 0; t < h; ++t) {
        EXPECT_LT(ndtest::relative_error(res.data() + t * od, os, c.want[t]), ndtest::kTolerance) << "transform " << t;
        for (std::int64_t q = 0; q < n; ++q) used[t * od + q * os] = 1;
    }
    const std::int64_t base = L.in_place ? 0 : in_len;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(res.size()); ++k)
        if (!used[k]) {
            ASSERT_TRUE(same_bits(res[k], sentinel(k + base))) << "gap " << k << " written";
        }
    if (!L.in_place) {
        ASSERT_EQ(0, std::memcmp(in.data(), saved.data(), in.size() * sizeof(vrek_complex))) << "input written";
    }
}

// The layouts of the test programs (interleaved, distance 1) and plain batches.
std::vector<Layout> out_of_place_layouts(std::int64_t n) {
    std::vector<Layout> v;
    for (int is = 1; is <= 3; ++is)
        for (int os = 1; os <= 3; ++os) v.push_back({std::min(is, os), is, 1, os, 1, false, false});
    v.push_back({1, 1, 1, 1, 1, false, true});
    const int m = static_cast<int>(n);
    v.push_back({2, 1, m + 3, 2, 2 * m + 1, false, false});
    v.push_back({3, 2, 2 * m + 5, 1, m, false, false});
    v.push_back({3, 1, m + 1, 1, m + 2, false, false});
    return v;
}

std::vector<Layout> in_place_layouts(std::int64_t n) {
    std::vector<Layout> v;
    for (int s = 1; s <= 3; ++s) v.push_back({s, s, 1, 0, 0, true, false});
    v.push_back({2, 3, 1, 0, 0, true, false});
    v.push_back({1, 1, 1, 0, 0, true, true});
    const int m = static_cast<int>(n);
    v.push_back({2, 1, m + 2, 0, 0, true, false});
    v.push_back({3, 2, 2 * m + 1, 0, 0, true, false});
    return v;
}

const std::vector<Shape> kShapes = {{7}, {8, 4}, {3, 5, 2}, {16, 1, 9}, {2, 3, 4, 5}, {1, 1}, {12, 10}, {3, 64}};

// Thread-safe scratch, forced buffering and one transform at a time change
// how the passes run, never the result.
const std::vector<int> kFlagSets = {0, VREK_FLAG_128, VREK_FORCE_BUFFERED, VREK_NO_BATCHING,
                                    VREK_FLAG_128 | VREK_FORCE_BUFFERED | VREK_NO_BATCHING};

vreknd_plan make(const Shape& s, int dir, int flags) {
    return vreknd_create_plan(static_cast<int>(s.size()), s.data(), dir, flags);
}

}  // namespace

TEST(NdLayouts, OutOfPlaceBatchesAndStrides) {
    for (const Shape& s : kShapes)
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const Prepared c = prepare(s, dir);
            for (int flags : kFlagSets) {
                vreknd_plan p = make(s, dir, flags);
                ASSERT_NE(p, nullptr);
                for (const Layout& L : out_of_place_layouts(c.n)) check(p, c, L, flags);
                vreknd_destroy_plan(p);
            }
        }
    vrek_check_memory_leaks();
}

// In place with an in-place plan, and with an out-of-place plan given a null
// output.
TEST(NdLayouts, InPlaceBatchesAndStrides) {
    for (const Shape& s : kShapes)
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const Prepared c = prepare(s, dir);
            for (int extra : {VREK_IN_PLACE, 0})
                for (int flags : kFlagSets) {
                    vreknd_plan p = make(s, dir, flags | extra);
                    ASSERT_NE(p, nullptr);
                    for (const Layout& L : in_place_layouts(c.n)) check(p, c, L, flags | extra);
                    vreknd_destroy_plan(p);
                }
        }
    vrek_check_memory_leaks();
}

// An in-place plan ignores whatever output it is given.
TEST(NdLayouts, InPlacePlanIgnoresOutputArgument) {
    const Shape s{6, 5};
    const Prepared c = prepare(s, VREK_FORWARD);
    vreknd_plan p = make(s, VREK_FORWARD, VREK_IN_PLACE);
    std::vector<vrek_complex> data = c.x[0], other(c.n * 2, vrek_complex{7.0, 7.0});
    vreknd(p, 1, data.data(), 1, 1, other.data(), 2, 1);
    EXPECT_LT(ndtest::relative_error(data.data(), 1, c.want[0]), ndtest::kTolerance);
    for (const auto& v : other) EXPECT_TRUE(v.re == 7.0 && v.im == 7.0);
    vreknd_destroy_plan(p);
    vrek_check_memory_leaks();
}

// The two- and three-dimensional calls and the specific variants make plans
// that run with any arrays and strides, not just the ones they were given.
TEST(NdLayouts, OtherCreationCallsGiveTheSameTransform) {
    for (const Shape& s : {Shape{8, 6}, Shape{3, 5, 4}})
        for (int dir : {VREK_FORWARD, VREK_BACKWARD}) {
            const Prepared c = prepare(s, dir);
            std::vector<vrek_complex> a(3 * c.n), b(3 * c.n);
            for (int flags : {VREK_IN_PLACE, VREK_IN_PLACE | VREK_MEASURE, 0}) {
                const bool ip = flags & VREK_IN_PLACE;
                vrek_complex* out = ip ? nullptr : b.data();
                std::vector<vreknd_plan> plans;
                if (s.size() == 2) {
                    plans.push_back(vrek2d_create_plan(s[0], s[1], dir, flags));
                    plans.push_back(vrek2d_create_plan_specific(s[0], s[1], dir, flags, a.data(), 1, out, 1));
                } else {
                    plans.push_back(vrek3d_create_plan(s[0], s[1], s[2], dir, flags));
                    plans.push_back(vrek3d_create_plan_specific(s[0], s[1], s[2], dir, flags, a.data(), 1, out, 1));
                }
                plans.push_back(vreknd_create_plan_specific(static_cast<int>(s.size()), s.data(), dir, flags, a.data(),
                                                            1, out, 1));
                for (vreknd_plan p : plans) {
                    ASSERT_NE(p, nullptr);
                    const auto layouts = ip ? in_place_layouts(c.n) : out_of_place_layouts(c.n);
                    for (const Layout& L : layouts) check(p, c, L, flags);
                    vreknd_destroy_plan(p);
                }
            }
        }
    vrek_check_memory_leaks();
}

namespace {
int hook_calls_of_length = 0;
int hook_length = 0;
void count_hook(vrek_plan p) {
    if (p->n == hook_length) ++hook_calls_of_length;
}

int hook_count(const Shape& s, int len) {
    hook_length = len;
    hook_calls_of_length = 0;
    vrek_plan_hook = count_hook;
    vreknd_plan p = make(s, VREK_FORWARD, VREK_ESTIMATE);
    vrek_plan_hook = nullptr;
    vreknd_destroy_plan(p);
    return hook_calls_of_length;
}
}  // namespace

// Equal dimensions share one sub-plan: planning 8x4x8 builds no more plans
// of length 8 than planning 8 alone, and every sub-plan goes through the
// planner (and so its hook).
TEST(NdLayouts, EqualDimensionsShareOneSubPlan) {
    EXPECT_GE(hook_count({8, 4, 8}, 8), 1);
    EXPECT_EQ(hook_count({8, 4, 8}, 8), hook_count({8}, 8));
    EXPECT_EQ(hook_count({8, 4, 8}, 4), hook_count({4}, 4));
    vrek_check_memory_leaks();
}

// Largest |a[k * stride] - b[k]| over b, relative to the largest |b[k]|.
double max_difference(const std::vector<vrek_complex>& a, const std::vector<vrek_complex>& b, std::int64_t stride) {
    double worst = 0, scale = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
        const vrek_complex& x = a[k * stride];
        worst = std::max(worst, std::hypot(x.re - b[k].re, x.im - b[k].im));
        scale = std::max(scale, std::hypot(b[k].re, b[k].im));
    }
    return worst / scale;
}

// Columns far apart in memory go through contiguous tiles, and columns of
// 256 points through the column kernel where the processor has it; the
// gathered path (forced buffering) computes the same transform another way.
// The cases: columns in place after the rows (out of place and in place),
// and interleaved transforms read from the input straight into tiles or the
// kernel and written to another array or back; each has a last tile
// narrower than the others, or a few columns left over from the kernel's
// blocks of four, and the kernel runs in both directions.
TEST(NdLayouts, TiledColumnsAgreeWithGatheredColumns) {
    struct Case {
        std::vector<int> dims;
        int howmany;
        bool in_place;
        int dir;
    };
    const Case cases[] = {{{1024, 520}, 1, false, VREK_FORWARD}, {{1024, 520}, 1, true, VREK_FORWARD},
                          {{1024}, 525, false, VREK_FORWARD},    {{1024}, 530, true, VREK_FORWARD},
                          {{256, 256}, 1, false, VREK_BACKWARD}, {{256, 37}, 1, true, VREK_FORWARD},
                          {{256}, 70, false, VREK_FORWARD},      {{256}, 45, true, VREK_BACKWARD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ndtest::name_of(c.dims) + " x" + std::to_string(c.howmany) + (c.in_place ? " in place" : "") +
                     " dir " + std::to_string(c.dir));
        const int rank = static_cast<int>(c.dims.size());
        const std::int64_t n = ndtest::points(c.dims) * c.howmany;
        const auto x = ndtest::random_vector(n, 23u);
        std::vector<vrek_complex> in = x, tiled(n), gathered(n);
        const int flags = c.in_place ? VREK_IN_PLACE : VREK_ESTIMATE;
        vreknd_plan a = vreknd_create_plan(rank, c.dims.data(), c.dir, flags);
        vreknd_plan b = vreknd_create_plan(rank, c.dims.data(), c.dir, flags | VREK_FORCE_BUFFERED);
        for (auto [plan, result] : {std::pair{a, &tiled}, std::pair{b, &gathered}}) {
            if (c.in_place) {
                *result = x;
                vreknd(plan, c.howmany, result->data(), c.howmany, 1, nullptr, 0, 0);
            } else {
                vreknd(plan, c.howmany, in.data(), c.howmany, 1, result->data(), c.howmany, 1);
            }
        }
        EXPECT_LT(max_difference(tiled, gathered, 1), 1e-13);
        EXPECT_EQ(std::memcmp(in.data(), x.data(), n * sizeof(vrek_complex)), 0);  // input left alone
        vreknd_destroy_plan(a);
        vreknd_destroy_plan(b);
    }
    vrek_check_memory_leaks();
}

// Unit-stride arrays take paths that the same data at stride 2 does not: a
// 3-D array larger than a core's cache runs its inner axes one block (a
// plane here) at a time, and 2-D arrays of rows of 8 to 16 KB over more
// than 8 MB copy their rows into the cache before transforming them; the
// columns of 16 x 300, a codelet's lines 4 KB and more apart, go through
// tiles of 32 lines, the last one partial; out of place, 16 x 300 runs its
// columns first, from the input through the tiles into the output, and then
// its rows in place, and so does 256 x 256 where the column kernel does not
// run.  The strided copy runs each axis over the whole array where the lines
// lie.  Out of place the input stays as it was.
TEST(NdLayouts, UnitStridePathsAgreeWithAxisByAxis) {
    const std::vector<int> shapes[] = {{20, 64, 60}, {1024, 520}, {600, 1000}, {16, 300}, {256, 256}};
    for (const std::vector<int>& dims : shapes) {
        const std::int64_t n = ndtest::points(dims);
        const int rank = static_cast<int>(dims.size());
        const auto x = ndtest::random_vector(n, 29u);
        std::vector<vrek_complex> in = x, unit(n), spread_in(2 * n), spread_out(2 * n);
        for (std::int64_t k = 0; k < n; ++k) spread_in[2 * k] = x[k];
        for (int flags : {VREK_ESTIMATE, VREK_IN_PLACE}) {
            SCOPED_TRACE(ndtest::name_of(dims) + " flags " + std::to_string(flags));
            vreknd_plan p = vreknd_create_plan(rank, dims.data(), VREK_BACKWARD, flags);
            const bool in_place = flags & VREK_IN_PLACE;
            std::vector<vrek_complex> spread = spread_in;
            if (in_place) {
                unit = x;
                vreknd_one(p, unit.data(), nullptr);
                vreknd(p, 1, spread.data(), 2, 2 * n, nullptr, 2, 2 * n);
            } else {
                vreknd_one(p, in.data(), unit.data());
                vreknd(p, 1, spread.data(), 2, 2 * n, spread_out.data(), 2, 2 * n);
                EXPECT_EQ(std::memcmp(in.data(), x.data(), n * sizeof(vrek_complex)), 0);
            }
            EXPECT_LT(max_difference(in_place ? spread : spread_out, unit, 2), 1e-13);
            vreknd_destroy_plan(p);
        }
    }
    vrek_check_memory_leaks();
}
