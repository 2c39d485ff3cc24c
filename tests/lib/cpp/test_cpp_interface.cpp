// The C++ interface: ownership, type separation, size checks, exceptions,
// and results identical to the C functions it calls.
#include <vrek/vrek.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using vrekpp::complex;
using vrekpp::direction;

// Plan types are distinct, move-only and not convertible into each other.
template <class A, class B>
constexpr bool unrelated = !std::is_convertible_v<A, B> && !std::is_constructible_v<B, A&&> &&
                           !std::is_convertible_v<B, A> && !std::is_constructible_v<A, B&&>;
// The trait tests both implicit conversion and construction from an rvalue, each way round, so
// even an explicit constructor from another plan type would stop the build here.
static_assert(unrelated<vrekpp::real_plan, vrekpp::complex_plan>);
static_assert(unrelated<vrekpp::real_nd_plan, vrekpp::complex_nd_plan>);
static_assert(unrelated<vrekpp::complex_plan, vrekpp::complex_nd_plan>);
static_assert(unrelated<vrekpp::real_plan, vrekpp::real_nd_plan>);
// A copied plan would give one handle two owners and free it twice, so copying has to fail at
// compile time.
static_assert(!std::is_copy_constructible_v<vrekpp::complex_plan> && !std::is_copy_assignable_v<vrekpp::complex_plan>);
static_assert(!std::is_copy_constructible_v<vrekpp::real_nd_plan>);
// Moves that cannot throw let a container shift its plans to new storage without the risk of
// stopping halfway with some handles moved and some not.
static_assert(std::is_nothrow_move_constructible_v<vrekpp::complex_plan> &&
              std::is_nothrow_move_assignable_v<vrekpp::real_plan>);
// Real data does not go into a complex plan, nor complex data into a real one.
static_assert(!std::is_invocable_v<const vrekpp::complex_plan&, const double*, std::size_t, double*, std::size_t>);
static_assert(!std::is_invocable_v<const vrekpp::real_plan&, const complex*, std::size_t, complex*, std::size_t>);
// The positive case gives the two refusals above their meaning: had the call operator taken other
// arguments altogether, they would hold for the wrong reason. The const plan reference also
// requires that running a plan does not need a mutable one.
static_assert(std::is_invocable_v<const vrekpp::complex_plan&, const complex*, std::size_t, complex*, std::size_t>);
// Callers that catch only std::runtime_error still see a refused plan; RefusedPlansThrow relies on
// this in its catch clause.
static_assert(std::is_base_of_v<std::runtime_error, vrekpp::error>);

// The values depend only on n and j, so two calls with one length give identical data. Bitwise
// comparisons between separate runs need that.
std::vector<complex> ramp_complex(std::size_t n) {
    std::vector<complex> v(n);
    for (std::size_t j = 0; j < n; ++j) v[j] = {std::sin(0.37 * j + 0.1), std::cos(1.3 * j) - 0.25};
    return v;
}

std::vector<double> ramp_real(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t j = 0; j < n; ++j) v[j] = std::sin(0.37 * j + 0.1) + 0.01 * static_cast<double>(j % 7);
    return v;
}

// Comparing bytes is stricter than operator==: 0.0 and -0.0 count as different. The sizes are
// compared first, so memcmp never reads past the end of the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// This relies on both complex types being two doubles with the real part first. It takes a
// non-const vector because the C functions take mutable input pointers, which is why the tests
// hand them a copy named in_c.
vrek_complex* c_of(std::vector<complex>& v) { return reinterpret_cast<vrek_complex*>(v.data()); }

TEST(CppInterface, MovedPlansTransferOwnershipAndFreeOnce) {
    vrekpp::complex_plan a(64, direction::forward);
    // The raw handle is kept as the plan's identity: after each move the new owner must hold this
    // same pointer, not a plan built afresh.
    const vrek_plan handle = a.get();
    vrekpp::complex_plan b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), handle);
    // A moved-from plan has no handle to ask for its length, so size() must throw instead of
    // following a null pointer.
    EXPECT_THROW(a.size(), std::logic_error);
    vrekpp::complex_plan c(32, direction::backward);
    c = std::move(b);  // frees c's own plan
    EXPECT_EQ(c.get(), handle);
    EXPECT_EQ(c.size(), 64);
    // Nothing is reserved, so growing the vector relocates plans already stored and exercises
    // their move constructor along with the final destruction.
    std::vector<vrekpp::real_nd_plan> plans;
    for (int k = 0; k < 4; ++k) plans.emplace_back(std::vector<int>{4, 2 * k + 2}, direction::forward);
    // The last plan has k = 3 and dimensions 4 x 8. A real row of 8 has 8 / 2 + 1 = 5 complex
    // values, giving 4 * 5 = 20.
    EXPECT_EQ(plans.back().complex_size(), 4 * 5);
}

// While a plan lives the leak check fires; once it has gone out of scope,
// every block of every kind of plan has been freed.
TEST(CppInterface, DestroyedPlansLeaveNoBlocks) {
    // The death test runs its block in a child process, so the exit with code 2 and the plan still
    // alive there do not affect this process.
    EXPECT_EXIT(
        {
            vrekpp::real_plan p(100, direction::forward);
            vrek_check_memory_leaks();
        },
        testing::ExitedWithCode(2), "memory leak");
    {
        vrekpp::complex_plan a(100, direction::forward, vrekpp::flags::measure);
        vrekpp::complex_nd_plan b({8, 6}, direction::backward);
        vrekpp::real_plan c(99, direction::backward);
        vrekpp::real_nd_plan d({6, 10}, direction::forward, vrekpp::flags::in_place);
        // The moved-from plan a is destroyed in this scope too, so its handle must be released by
        // moved alone.
        vrekpp::complex_plan moved(std::move(a));
        vrekpp::vector<complex> buffer(1000);
    }
    // There is nothing to assert: the call returns only when no block is outstanding, and
    // otherwise ends the program as in the death test above.
    vrek_check_memory_leaks();
}

TEST(CppInterface, RefusedPlansThrow) {
    EXPECT_THROW(vrekpp::complex_plan(0, direction::forward), vrekpp::error);
    EXPECT_THROW(vrekpp::real_plan(-3, direction::backward), vrekpp::error);
    EXPECT_THROW(vrekpp::complex_plan(8, static_cast<direction>(0)), vrekpp::error);
    EXPECT_THROW(vrekpp::complex_nd_plan({}, direction::forward), vrekpp::error);
    // 21 dimensions of length 2 make only 2^21 points, so each length and the total are modest; it
    // is the number of dimensions that is refused.
    EXPECT_THROW(vrekpp::complex_nd_plan(std::vector<int>(21, 2), direction::forward), vrekpp::error);
    EXPECT_THROW(vrekpp::real_nd_plan({4, 0}, direction::forward), vrekpp::error);
    try {
        // The exception is caught through its standard base class here, and FAIL covers the case
        // where the constructor returns normally.
        vrekpp::complex_nd_plan({3, -1}, direction::forward);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create"), std::string::npos);
    }
}

// A wrong size throws before anything runs: the output keeps its contents.
TEST(CppInterface, SizeMismatchesThrowAndWriteNothing) {
    vrekpp::complex_plan cp(16, direction::forward);
    vrekpp::real_plan rp(16, direction::forward);
    vrekpp::real_nd_plan forward({4, 6}, direction::forward);
    vrekpp::real_nd_plan in_place({4, 6}, direction::backward, vrekpp::flags::in_place);
    // The buffers hold a known value and are copied before the calls. Any transform that ran in
    // spite of a bad argument would show up in the bitwise comparisons at the end.
    std::vector<complex> c(64, complex(7.0, 7.0));
    std::vector<double> r(64, 7.0);
    const std::vector<complex> c_before = c;
    const std::vector<double> r_before = r;
    EXPECT_THROW(cp(c.data(), 15, c.data() + 16, 16), std::invalid_argument);
    EXPECT_THROW(cp(c.data(), 16, c.data() + 16, 17), std::invalid_argument);
    // A single transform needs the exact size, so one element too many is refused just like one
    // too few.
    EXPECT_THROW(cp(c.data(), 17), std::invalid_argument);
    EXPECT_THROW(cp(nullptr, 16, c.data(), 16), std::invalid_argument);
    // Three transforms of 16 at stride 2, distance 1 span 33 elements.
    EXPECT_THROW(cp.batch(3, c.data(), 32, {2, 1}, c.data() + 32, 32, {2, 1}), std::invalid_argument);
    // The 64 elements are ample for this call and the next, so only the zero count and the zero
    // stride can be the cause of the exception.
    EXPECT_THROW(cp.batch(0, c.data(), 64, {1, 16}), std::invalid_argument);
    EXPECT_THROW(cp.batch(1, c.data(), 64, {0, 16}), std::invalid_argument);
    EXPECT_THROW(rp(r.data(), 16, r.data() + 16, 15), std::invalid_argument);
    // Four contiguous transforms of 16 need 64 doubles, one more than is offered.
    EXPECT_THROW(rp.batch(4, r.data(), 63, {1, 16}), std::invalid_argument);
    EXPECT_THROW(forward(r.data(), 24, c.data(), 12), std::invalid_argument);  // 4 rows of 4 values: 16
    EXPECT_THROW(in_place(r.data(), 24), std::invalid_argument);               // padded: 4 rows of 8 doubles
    // Each row of 6 is padded to 2 * (6 / 2 + 1) = 8 doubles, so 4 rows take 32.
    EXPECT_EQ(in_place.padded_real_size(), 32);
    EXPECT_TRUE(same_bits(c, c_before));
    EXPECT_TRUE(same_bits(r, r_before));
}

TEST(CppInterface, CallsThatDoNotFitThePlanThrow) {
    std::vector<complex> c(32);
    std::vector<double> r(32);
    vrekpp::complex_plan in_place(16, direction::forward, vrekpp::flags::in_place);
    EXPECT_THROW(in_place(c.data(), 16, c.data() + 16, 16), std::invalid_argument);
    vrekpp::real_nd_plan backward({4, 4}, direction::backward);
    // The sizes are right for a 4 x 4 plan, 16 reals and 4 * 3 = 12 complex values, so what is
    // refused is running the plan against its direction. The forward case below mirrors it.
    EXPECT_THROW(backward(r.data(), 16, c.data(), 12), std::invalid_argument);
    vrekpp::real_nd_plan forward({4, 4}, direction::forward);
    EXPECT_THROW(forward(c.data(), 12, r.data(), 16), std::invalid_argument);
    EXPECT_THROW(vrekpp::set_threads(-1), std::invalid_argument);
}

TEST(CppInterface, ComplexResultsEqualTheCApiBitForBit) {
    for (int n : {1, 12, 1000, 1009}) {
        const std::vector<complex> x = ramp_complex(static_cast<std::size_t>(n));
        std::vector<complex> via_cpp(x.size()), via_c(x.size()), in_c = x;
        vrekpp::complex_plan p(n, direction::forward);
        p(x.data(), x.size(), via_cpp.data(), via_cpp.size());
        // Both sides use ESTIMATE, which picks the same recipe for the same length. MEASURE may
        // settle on different recipes, whose results agree only within rounding, and a bitwise
        // comparison would then fail.
        vrek_plan q = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
        vrek_one(q, c_of(in_c), c_of(via_c));
        vrek_destroy_plan(q);
        EXPECT_TRUE(same_bits(via_cpp, via_c)) << "n = " << n;
        std::vector<complex> in_place = x;
        p(in_place.data(), in_place.size());
        EXPECT_TRUE(same_bits(in_place, via_c)) << "in place, n = " << n;
    }
    // Three interleaved transforms of 20 at stride 3 into a batch one after another.
    const std::vector<complex> x = ramp_complex(60);
    std::vector<complex> via_cpp(60), via_c(60), in_c = x;
    vrekpp::complex_plan p(20, direction::backward);
    // Input element j of transform t lies at 3j + t, so the last one is 3 * 19 + 2 = 59 and the 60
    // elements just suffice. On output it lies at 20t + j.
    p.batch(3, x.data(), x.size(), {3, 1}, via_cpp.data(), via_cpp.size(), {1, 20});
    // The C call borrows the same plan through get(), so a difference could only come from how
    // batch passes on its counts, strides and distances.
    vrek(p.get(), 3, c_of(in_c), 3, 1, c_of(via_c), 1, 20);
    EXPECT_TRUE(same_bits(via_cpp, via_c));

    vrekpp::complex_nd_plan nd({6, 5, 4}, direction::forward);
    const std::vector<complex> y = ramp_complex(120);
    std::vector<complex> nd_cpp(120), nd_c(120), nd_in = y;
    nd(y.data(), y.size(), nd_cpp.data(), nd_cpp.size());
    vreknd_plan q = vrek3d_create_plan(6, 5, 4, VREK_FORWARD, VREK_ESTIMATE);
    vreknd_one(q, c_of(nd_in), c_of(nd_c));
    vreknd_destroy_plan(q);
    EXPECT_TRUE(same_bits(nd_cpp, nd_c));
}

TEST(CppInterface, RealResultsEqualTheCApiBitForBit) {
    for (int n : {1, 7, 48, 1000}) {
        const std::vector<double> x = ramp_real(static_cast<std::size_t>(n));
        std::vector<double> via_cpp(x.size()), via_c(x.size()), in_c = x;
        vrekpp::real_plan p(n, direction::forward);
        p(x.data(), x.size(), via_cpp.data(), via_cpp.size());
        rvrek_plan q = rvrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
        rvrek_one(q, in_c.data(), via_c.data());
        rvrek_destroy_plan(q);
        EXPECT_TRUE(same_bits(via_cpp, via_c)) << "n = " << n;
    }
    // Real nd out of place, both directions, and in place in the padded layout.
    const std::vector<double> x = ramp_real(6 * 9);
    // The odd last length tests the rounding in the row size: 9 / 2 + 1 = 5 complex values, so the
    // spectrum has 30.
    vrekpp::real_nd_plan forward({6, 9}, direction::forward);
    vrekpp::real_nd_plan backward({6, 9}, direction::backward);
    std::vector<complex> spectrum(static_cast<std::size_t>(forward.complex_size())), spectrum_c(spectrum.size());
    std::vector<double> in_c = x;
    forward(x.data(), x.size(), spectrum.data(), spectrum.size());
    rvreknd_plan f = rvrek2d_create_plan(6, 9, VREK_FORWARD, VREK_ESTIMATE);
    rvreknd_one_real_to_complex(f, in_c.data(), c_of(spectrum_c));
    rvreknd_destroy_plan(f);
    EXPECT_TRUE(same_bits(spectrum, spectrum_c));

    std::vector<double> back(x.size()), back_c(x.size());
    // The copy is taken before the backward call, so both sides start from the same spectrum even
    // if a transform uses its input as workspace.
    std::vector<complex> spectrum_in = spectrum;
    backward(spectrum.data(), spectrum.size(), back.data(), back.size());
    rvreknd_plan b = rvrek2d_create_plan(6, 9, VREK_BACKWARD, VREK_ESTIMATE);
    rvreknd_one_complex_to_real(b, c_of(spectrum_in), back_c.data());
    rvreknd_destroy_plan(b);
    EXPECT_TRUE(same_bits(back, back_c));

    vrekpp::real_nd_plan padded({6, 9}, direction::forward, vrekpp::flags::in_place);
    std::vector<double> a(static_cast<std::size_t>(padded.padded_real_size()), 0.0);
    // Rows move from 9 doubles apart to 10 apart, leaving the last double of each row as padding.
    // Row 1 thus starts at a[10] and is read from x[9].
    for (int r = 0; r < 6; ++r)
        for (int j = 0; j < 9; ++j) a[static_cast<std::size_t>(10 * r + j)] = x[static_cast<std::size_t>(9 * r + j)];
    padded(a.data(), a.size());
    // The 60 doubles of the padded array now hold 30 complex values, which must match the
    // out-of-place spectrum byte for byte.
    EXPECT_EQ(std::memcmp(a.data(), spectrum_c.data(), a.size() * sizeof(double)), 0);
}

// Three interleaved transforms in the padded layout (stride 3, distance 1)
// span 96 doubles in both views of a 4 x 6 array.
TEST(CppInterface, InterleavedInPlaceRealBatchesEqualTheCApi) {
    vrekpp::real_nd_plan p({4, 6}, direction::forward, vrekpp::flags::in_place);
    std::vector<double> a = ramp_real(96), a_c = a;
    // The refused call must leave the array untouched, since the next call has to start from the
    // same data as a_c.
    EXPECT_THROW(p.batch(3, a.data(), 95, {3, 1}), std::invalid_argument);
    p.batch(3, a.data(), a.size(), {3, 1});
    rvreknd_plan q = rvrek2d_create_plan(4, 6, VREK_FORWARD, VREK_IN_PLACE);
    // An in-place plan has no separate output, so the output pointer is null and its stride and
    // distance are zero.
    rvreknd_real_to_complex(q, 3, a_c.data(), 3, 1, nullptr, 0, 0);
    rvreknd_destroy_plan(q);
    EXPECT_TRUE(same_bits(a, a_c));
}

TEST(CppInterface, WisdomAndThreadsGoThroughTheLibrary) {
    vrekpp::forget_wisdom();
    { vrekpp::complex_plan p(360, direction::forward, vrekpp::flags::measure | vrekpp::flags::use_wisdom); }
    // The plan is already destroyed at this point; what it recorded has to outlive it.
    const std::string text = vrekpp::export_wisdom();
    EXPECT_EQ(text.rfind("vrek-wisdom 1\n", 0), 0u);
    EXPECT_NE(text.find(" 360 "), std::string::npos);
    vrekpp::forget_wisdom();
    EXPECT_FALSE(vrekpp::import_wisdom("not wisdom"));
    // A refused import must leave the store empty, with just the header and the end line.
    EXPECT_EQ(vrekpp::export_wisdom(), "vrek-wisdom 1\nend\n");
    EXPECT_TRUE(vrekpp::import_wisdom(text));
    EXPECT_EQ(vrekpp::export_wisdom(), text);
    vrekpp::forget_wisdom();

    vrekpp::set_threads(3);
    EXPECT_EQ(vrekpp::threads(), 3);
    // The thread count outlives this test, so it is put back to one for whatever runs next.
    vrekpp::set_threads(1);
    EXPECT_EQ(vrekpp::threads(), 1);
}

TEST(CppInterface, LibraryVectorsAreAligned) {
    // Three complex values fill only 48 bytes, so the 64-byte alignment cannot be a by-product of
    // a large allocation.
    vrekpp::vector<complex> v(3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 64, 0u);
}

#ifdef VREK_HPP_SPAN
TEST(CppInterface, SpansCarryTheirSizes) {
    std::vector<complex> x = ramp_complex(48), y(48), z(48);
    vrekpp::complex_plan p(48, direction::forward);
    p(std::span<const complex>(x), std::span<complex>(y));
    p(x.data(), x.size(), z.data(), z.size());
    EXPECT_TRUE(same_bits(y, z));
    // A span one element short must be refused just as a wrong explicit count is, which shows that
    // its size reaches the check.
    EXPECT_THROW(p(std::span<const complex>(x).first(47), std::span<complex>(y)), std::invalid_argument);
    std::vector<double> r = ramp_real(48), h(48);
    vrekpp::real_plan rp(48, direction::forward);
    rp(std::span<const double>(r), std::span<double>(h));
    EXPECT_THROW(rp(std::span<double>(h).subspan(1)), std::invalid_argument);
}
#endif

}  // namespace
