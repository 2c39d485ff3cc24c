// Plans of the same problem created with 1, 2, 3 and 8 threads give the
// same bits: the thread count changes how work is split, never the
// arithmetic.  Every case is large enough that threaded plans split it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "thread_helpers.h"

namespace {

using threadtest::random_complex;
using threadtest::random_doubles;
using threadtest::ThreadCount;
using Bits = std::vector<double>;

// Each complex number becomes two doubles, copied byte for byte, so that no conversion can alter a
// bit before the comparison.
Bits bits_of(const std::vector<vrek_complex>& v) {
    Bits b(2 * v.size());
    std::memcpy(b.data(), v.data(), b.size() * sizeof(double));
    return b;
}

// howmany transforms of n: element j of transform t at t*dist + j*stride.
Bits complex_batch(int n, int howmany, int stride, int dist, int dir, bool in_place) {
    // This is the index of the last element plus one. For 1024 x 1031 at distance 1027 it is 1030
    // * 1027 + 1023 + 1 = 1058834, without a gap after the last transform. The casts make the
    // products std::size_t before they can overflow an int.
    const std::size_t size = static_cast<std::size_t>(howmany - 1) * dist + static_cast<std::size_t>(n - 1) * stride + 1;
    // The seed is fixed, so runs under different thread counts start from the same input; a new
    // seed per run would make the comparison meaningless.
    auto in = random_complex(size, 7u);
    // The output starts as zeros and is returned whole, gaps included, so a write between the
    // transforms by only some of the thread counts shows up as a difference.
    std::vector<vrek_complex> out(size);
    vrek_plan p = vrek_create_plan(n, dir, in_place ? VREK_IN_PLACE : VREK_ESTIMATE);
    vrek(p, howmany, in.data(), stride, dist, in_place ? nullptr : out.data(), stride, dist);
    vrek_destroy_plan(p);
    return bits_of(in_place ? in : out);
}

// The transforms are interleaved: with howmany = 3, element j of transform t sits at 3 * j + t.
// For {32, 24} that makes 768 * 3 = 2304 elements, and for howmany = 1 the array is simply
// contiguous.
Bits complex_nd(std::vector<int> dims, int howmany, int flags) {
    std::size_t total = 1;
    for (int d : dims) total *= d;
    auto in = random_complex(total * howmany, 11u);
    std::vector<vrek_complex> out(in.size());
    vreknd_plan p = vreknd_create_plan(static_cast<int>(dims.size()), dims.data(), VREK_BACKWARD, flags);
    // The flags may be combined, so in-place operation is read from its bit and not by comparing
    // the whole value. It decides both the output argument and which array holds the result.
    const bool in_place = flags & VREK_IN_PLACE;
    vreknd(p, howmany, in.data(), howmany, 1, in_place ? nullptr : out.data(), howmany, 1);
    vreknd_destroy_plan(p);
    return bits_of(in_place ? in : out);
}

// Transform t starts at t * n. Input and output have the same number of doubles in either
// direction, so one size serves both.
Bits real_batch(int n, int howmany, int dir) {
    auto in = random_doubles(static_cast<std::size_t>(n) * howmany, 13u);
    Bits out(in.size());
    rvrek_plan p = rvrek_create_plan(n, dir, VREK_ESTIMATE);
    rvrek(p, howmany, in.data(), 1, n, out.data(), 1, n);
    rvrek_destroy_plan(p);
    return out;
}

// Real-to-complex (forward) or complex-to-real of an nd array; in place in
// the padded layout, howmany transforms interleaved.
Bits real_nd(std::vector<int> dims, int howmany, int dir, bool in_place) {
    const int rank = static_cast<int>(dims.size());
    std::size_t rows = 1;
    // This multiplies all dimensions but the last, which is the only one whose length differs
    // between the real and the complex side.
    for (int k = 0; k + 1 < rank; ++k) rows *= dims[k];
    // A row of nl reals corresponds to nl / 2 + 1 complex values: 26 for nl = 50, and 16 for nl =
    // 31.
    const std::size_t nl = dims.back(), nc = nl / 2 + 1;
    const std::size_t complex_count = rows * nc * howmany;
    const int flags = in_place ? VREK_IN_PLACE : VREK_ESTIMATE;
    rvreknd_plan p = rvreknd_create_plan(rank, dims.data(), dir, flags);
    Bits result;
    if (in_place) {
        // The array is sized for the complex side, since the same storage holds both forms. With
        // nl = 50 and howmany = 1, each row has 52 doubles, 50 real values and 2 of padding. The
        // padding is filled as well and compared with the rest afterwards.
        Bits data = random_doubles(2 * complex_count, 17u);
        if (dir == VREK_FORWARD)
            rvreknd_real_to_complex(p, howmany, data.data(), howmany, 1, nullptr, howmany, 1);
        else
            rvreknd_complex_to_real(p, howmany, reinterpret_cast<vrek_complex*>(data.data()), howmany, 1, nullptr,
                                    howmany, 1);
        result = data;
    } else if (dir == VREK_FORWARD) {
        Bits x = random_doubles(rows * nl * howmany, 17u);
        std::vector<vrek_complex> y(complex_count);
        rvreknd_real_to_complex(p, howmany, x.data(), howmany, 1, y.data(), howmany, 1);
        result = bits_of(y);
    } else {
        // Random values need not be the spectrum of any real array. That does not matter here, as
        // the results are compared with each other and not with a known answer.
        auto z = random_complex(complex_count, 17u);
        Bits x(rows * nl * howmany);
        rvreknd_complex_to_real(p, howmany, z.data(), howmany, 1, x.data(), howmany, 1);
        result = x;
    }
    rvreknd_destroy_plan(p);
    return result;
}

// run() creates the plan, executes it and destroys it, so the thread count in force when it is
// called applies to the whole life of the plan.
struct Case {
    const char* name;
    std::function<Bits()> run;
};

// In the complex_batch calls, the arguments after n and howmany are stride and distance: 1 and n
// lay the transforms end to end, howmany and 1 interleave them. The case with gaps uses distance
// 1027 for n = 1024, leaving 3 untouched elements between neighbours.
const Case kCases[] = {
    {"complex 64 x 999 contiguous", [] { return complex_batch(64, 999, 1, 64, VREK_FORWARD, false); }},
    // Outputs beyond the cache, which threaded calls stream to memory; the
    // gaps between transforms must stay as they were.
    {"complex 64 x 17001 contiguous, large", [] { return complex_batch(64, 17001, 1, 64, VREK_BACKWARD, false); }},
    {"complex 1024 x 1031 with gaps, large", [] { return complex_batch(1024, 1031, 1, 1027, VREK_FORWARD, false); }},
    {"complex 1000 x 37 interleaved", [] { return complex_batch(1000, 37, 37, 1, VREK_BACKWARD, false); }},
    {"complex 1024 x 11 in place", [] { return complex_batch(1024, 11, 1, 1024, VREK_FORWARD, true); }},
    {"complex 60 x 301 in place interleaved", [] { return complex_batch(60, 301, 301, 1, VREK_FORWARD, true); }},
    {"prime 1009 x 13 interleaved", [] { return complex_batch(1009, 13, 13, 1, VREK_FORWARD, false); }},
    {"prime 4099 x 9", [] { return complex_batch(4099, 9, 1, 4099, VREK_BACKWARD, false); }},
    {"prime 2039 x 7 interleaved", [] { return complex_batch(2039, 7, 7, 1, VREK_FORWARD, false); }},
    // Single long transforms: the convolutions' elementwise loops split.
    {"prime 65537 single", [] { return complex_batch(65537, 1, 1, 65537, VREK_FORWARD, false); }},
    {"prime 40009 single backward in place", [] { return complex_batch(40009, 1, 1, 40009, VREK_BACKWARD, true); }},
    {"nd 1024x520 tiled columns", [] { return complex_nd({1024, 520}, 1, VREK_ESTIMATE); }},
    {"nd 600x520 x2 interleaved in place, tiled", [] { return complex_nd({600, 520}, 2, VREK_IN_PLACE); }},
    {"nd 64x48x10", [] { return complex_nd({64, 48, 10}, 1, VREK_ESTIMATE); }},
    {"nd 96x90x7 in place", [] { return complex_nd({96, 90, 7}, 1, VREK_IN_PLACE); }},
    {"nd 20x64x60 block by block", [] { return complex_nd({20, 64, 60}, 1, VREK_ESTIMATE); }},
    {"nd 32x24 x3 interleaved in place", [] { return complex_nd({32, 24}, 3, VREK_IN_PLACE); }},
    {"nd 24x20x12 x2 buffered", [] { return complex_nd({24, 20, 12}, 2, VREK_FORCE_BUFFERED); }},
    {"nd 30x18x14 buffered in place thread-safe",
     [] { return complex_nd({30, 18, 14}, 1, VREK_FORCE_BUFFERED | VREK_IN_PLACE | VREK_FLAG_128); }},
    {"real 96 x 999 forward", [] { return real_batch(96, 999, VREK_FORWARD); }},
    {"real 96 x 999 backward", [] { return real_batch(96, 999, VREK_BACKWARD); }},
    {"real 101 x 333 forward", [] { return real_batch(101, 333, VREK_FORWARD); }},
    {"real 101 x 333 backward", [] { return real_batch(101, 333, VREK_BACKWARD); }},
    {"real nd 64x48 r2c", [] { return real_nd({64, 48}, 1, VREK_FORWARD, false); }},
    {"real nd 64x48 c2r", [] { return real_nd({64, 48}, 1, VREK_BACKWARD, false); }},
    {"real nd 64x50 r2c padded in place", [] { return real_nd({64, 50}, 1, VREK_FORWARD, true); }},
    {"real nd 64x50 c2r padded in place", [] { return real_nd({64, 50}, 1, VREK_BACKWARD, true); }},
    {"real nd 40x30 x3 r2c padded in place", [] { return real_nd({40, 30}, 3, VREK_FORWARD, true); }},
    {"real nd 40x31 x3 c2r padded in place", [] { return real_nd({40, 31}, 3, VREK_BACKWARD, true); }},
    {"real nd 32x16x12 r2c x2", [] { return real_nd({32, 16, 12}, 2, VREK_FORWARD, false); }},
    {"real nd 20x16x9 c2r", [] { return real_nd({20, 16, 9}, 1, VREK_BACKWARD, false); }},
};

// The result with one thread is the reference for 2, 3 and 8. No tolerance is allowed, so even a
// changed order of additions that alters the last bit fails the test.
TEST(BitIdentical, EveryThreadCountGivesTheSameBitsAsOne) {
    for (const Case& c : kCases) {
        Bits one;
        {
            // The inner braces end this scope before the loop opens one for another count.
            ThreadCount scope(1);
            one = c.run();
        }
        for (int count : {2, 3, 8}) {
            ThreadCount scope(count);
            EXPECT_TRUE(threadtest::same_bits(c.run(), one)) << c.name << " with " << count << " threads";
        }
    }
    // Each run has destroyed its own plan by now, so no plan is legitimately alive at this check.
    vrek_check_memory_leaks();
}

}  // namespace
