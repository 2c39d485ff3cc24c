// vrek.hpp: a header-only C++ interface over the C ABI of <vrek/vrek.h> and
// <vrek/rvrek.h>.  Every call goes to the C functions; this header only adds
// ownership, types and checks:
//
//   - plan classes own their plan, are move-only and destroy it when they go;
//   - complex_plan, complex_nd_plan, real_plan and real_nd_plan are unrelated
//     types, so one kind of plan cannot be passed where another is expected;
//   - data is std::complex<double> (or double) given as pointer + size, or as
//     std::span under C++20; sizes are checked against the plan and a
//     mismatch throws std::invalid_argument before anything runs;
//   - a plan that cannot be made throws vrekpp::error (a std::runtime_error).
//
// The namespace is vrekpp because the C transform function is named vrek.
//
// The C library still ends the program for faults that the checks here
// cannot see, such as a plan executed from two threads at once without
// VREK_THREADSAFE.  Compiles as C++17 and later.
#ifndef VREK_HPP
#define VREK_HPP

#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#define VREK_HPP_SPAN 1
#endif

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace vrekpp {

using complex = std::complex<double>;
static_assert(sizeof(complex) == sizeof(vrek_complex) && alignof(complex) <= alignof(vrek_complex),
              "std::complex<double> must lie in memory as vrek_complex does");

// Thrown when the library refuses a plan (a length below 1, a rank out of
// range, an array too large to address).
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class direction : int { forward = VREK_FORWARD, backward = VREK_BACKWARD };

// Plan flags: the C constants, combined with |.
namespace flags {
constexpr int estimate = VREK_ESTIMATE;
constexpr int measure = VREK_MEASURE;
constexpr int in_place = VREK_IN_PLACE;
constexpr int use_wisdom = VREK_USE_WISDOM;
constexpr int threadsafe = VREK_THREADSAFE;
constexpr int force_buffered = VREK_FORCE_BUFFERED;
constexpr int no_batching = VREK_NO_BATCHING;
}  // namespace flags

// Where the transforms of a batch lie: element j of transform t at
// t*dist + j*stride, in elements.  The checks here accept stride >= 1 and
// dist >= 0.
struct layout {
    int stride = 1;
    int dist = 0;
};

namespace detail {

inline vrek_complex* c_ptr(complex* p) { return reinterpret_cast<vrek_complex*>(p); }
// The C functions take non-const inputs but do not write them out of place.
inline vrek_complex* c_ptr(const complex* p) { return reinterpret_cast<vrek_complex*>(const_cast<complex*>(p)); }
inline double* c_ptr(const double* p) { return const_cast<double*>(p); }

[[noreturn]] inline void size_mismatch(const char* what, std::size_t got, std::int64_t need) {
    throw std::invalid_argument(std::string("vrek: ") + what + " holds " + std::to_string(got) +
                                " elements, the plan needs " + std::to_string(need));
}

inline void check_exact(const void* data, std::size_t got, std::int64_t need, const char* what) {
    if (!data) throw std::invalid_argument(std::string("vrek: ") + what + " is null");
    if (static_cast<std::int64_t>(got) != need) size_mismatch(what, got, need);
}

// Elements spanned by howmany transforms of count elements each.
inline std::int64_t extent(std::int64_t count, int howmany, layout l) {
    if (l.stride < 1 || l.dist < 0) throw std::invalid_argument("vrek: strides must be >= 1 and distances >= 0");
    return static_cast<std::int64_t>(howmany - 1) * l.dist + (count - 1) * l.stride + 1;
}

inline void check_extent(const void* data, std::size_t got, std::int64_t need, const char* what) {
    if (!data) throw std::invalid_argument(std::string("vrek: ") + what + " is null");
    if (static_cast<std::int64_t>(got) < need) size_mismatch(what, got, need);
}

inline void check_howmany(int howmany) {
    if (howmany < 1) throw std::invalid_argument("vrek: howmany must be at least 1");
}

inline void check_dims(const std::vector<int>& dims) {
    if (dims.empty() || dims.size() > 20) throw error("vrek: rank must be 1 to 20");
}

// Points of an array; 0 for the empty dimensions of a moved-from plan.
inline std::int64_t product(const std::vector<int>& dims) {
    if (dims.empty()) return 0;
    std::int64_t p = 1;
    for (int d : dims) p *= d;
    return p;
}

template <class Handle>
Handle checked_handle(Handle h, const char* what) {
    if (!h) throw error(std::string("vrek: cannot create ") + what);
    return h;
}

// Owns one C plan handle: move-only, destroyed with the matching C function.
template <class Handle, void (*Destroy)(Handle)>
class owner {
public:
    owner() = default;
    explicit owner(Handle h) : h_(h) {}
    owner(owner&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    owner& operator=(owner&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    owner(const owner&) = delete;
    owner& operator=(const owner&) = delete;
    ~owner() { reset(); }

    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != nullptr; }
    void reset() noexcept {
        if (h_) Destroy(h_);
        h_ = nullptr;
    }

protected:
    Handle require() const {
        if (!h_) throw std::logic_error("vrek: use of a moved-from plan");
        return h_;
    }

private:
    Handle h_ = nullptr;
};


// The calls of a plan whose input and output hold one element type T (all
// but the multi-dimensional real plans).  Plan supplies size(), in_place(),
// run_one(in, out) and run(howmany, in, istride, idist, out, ostride,
// odist), each a call of the C function; a null out means in place.
template <class Plan, class T>
class uniform_calls {
public:
    // One transform, out of place: in and out hold size() elements each.
    void operator()(const T* in, std::size_t in_size, T* out, std::size_t out_size) const {
        check_out_of_place();
        check_exact(in, in_size, plan().size(), "input");
        check_exact(out, out_size, plan().size(), "output");
        plan().run_one(c_ptr(in), c_ptr(out));
    }
    // One transform in place: data holds size() elements.
    void operator()(T* data, std::size_t data_size) const {
        check_exact(data, data_size, plan().size(), "data");
        plan().run_one(c_ptr(data), nullptr);
    }
    // howmany transforms out of place, at the strides and distances given.
    void batch(int howmany, const T* in, std::size_t in_size, layout in_layout, T* out, std::size_t out_size,
               layout out_layout) const {
        check_out_of_place();
        check_howmany(howmany);
        check_extent(in, in_size, extent(plan().size(), howmany, in_layout), "input");
        check_extent(out, out_size, extent(plan().size(), howmany, out_layout), "output");
        plan().run(howmany, c_ptr(in), in_layout.stride, in_layout.dist, c_ptr(out), out_layout.stride,
                   out_layout.dist);
    }
    // howmany transforms in place.
    void batch(int howmany, T* data, std::size_t data_size, layout data_layout) const {
        check_howmany(howmany);
        check_extent(data, data_size, extent(plan().size(), howmany, data_layout), "data");
        plan().run(howmany, c_ptr(data), data_layout.stride, data_layout.dist, nullptr, 0, 0);
    }
#ifdef VREK_HPP_SPAN
    void operator()(std::span<const T> in, std::span<T> out) const {
        (*this)(in.data(), in.size(), out.data(), out.size());
    }
    void operator()(std::span<T> data) const { (*this)(data.data(), data.size()); }
    void batch(int howmany, std::span<const T> in, layout in_layout, std::span<T> out, layout out_layout) const {
        batch(howmany, in.data(), in.size(), in_layout, out.data(), out.size(), out_layout);
    }
    void batch(int howmany, std::span<T> data, layout data_layout) const {
        batch(howmany, data.data(), data.size(), data_layout);
    }
#endif

private:
    const Plan& plan() const { return static_cast<const Plan&>(*this); }
    void check_out_of_place() const {
        if (plan().in_place()) throw std::invalid_argument("vrek: an in-place plan takes one array");
    }
};

}  // namespace detail

// One-dimensional complex transforms of length size().
class complex_plan : public detail::owner<vrek_plan, vrek_destroy_plan>,
                     public detail::uniform_calls<complex_plan, complex> {
public:
    complex_plan(int n, direction dir, int plan_flags = flags::estimate)
        : owner(detail::checked_handle(vrek_create_plan(n, static_cast<int>(dir), plan_flags),
                                       "a complex plan")) {}
    // Planned on the caller's arrays (n elements each at unit stride; out
    // null for an in-place plan).  MEASURE planning overwrites them.
    complex_plan(int n, direction dir, int plan_flags, complex* in, complex* out)
        : owner(detail::checked_handle(vrek_create_plan_specific(n, static_cast<int>(dir), plan_flags,
                                                                 detail::c_ptr(in), 1, detail::c_ptr(out), 1),
                                       "a complex plan")) {}

    int size() const { return require()->n; }
    direction dir() const { return static_cast<direction>(require()->dir); }
    int plan_flags() const { return require()->flags; }
    bool in_place() const { return (plan_flags() & VREK_IN_PLACE) != 0; }
    void print() const { vrek_print_plan(require()); }

private:
    friend class detail::uniform_calls<complex_plan, complex>;
    void run_one(vrek_complex* in, vrek_complex* out) const { vrek_one(require(), in, out); }
    void run(int howmany, vrek_complex* in, int is, int id, vrek_complex* out, int os, int od) const {
        vrek(require(), howmany, in, is, id, out, os, od);
    }
};

// Multi-dimensional complex transforms of a row-major array.
class complex_nd_plan : public detail::owner<vreknd_plan, vreknd_destroy_plan>,
                        public detail::uniform_calls<complex_nd_plan, complex> {
public:
    complex_nd_plan(std::vector<int> dims, direction dir, int plan_flags = flags::estimate)
        : owner(create(dims, dir, plan_flags)), dims_(std::move(dims)), flags_(plan_flags) {}
    complex_nd_plan(std::initializer_list<int> dims, direction dir, int plan_flags = flags::estimate)
        : complex_nd_plan(std::vector<int>(dims), dir, plan_flags) {}

    const std::vector<int>& dims() const { return dims_; }
    // Elements of one array: the product of the dimensions.
    std::int64_t size() const { return detail::product(dims_); }
    bool in_place() const { return (flags_ & VREK_IN_PLACE) != 0; }
    void print() const { vreknd_print_plan(require()); }

private:
    friend class detail::uniform_calls<complex_nd_plan, complex>;
    static vreknd_plan create(const std::vector<int>& dims, direction dir, int plan_flags) {
        detail::check_dims(dims);
        return detail::checked_handle(
            vreknd_create_plan(static_cast<int>(dims.size()), dims.data(), static_cast<int>(dir), plan_flags),
            "a multi-dimensional complex plan");
    }
    void run_one(vrek_complex* in, vrek_complex* out) const { vreknd_one(require(), in, out); }
    void run(int howmany, vrek_complex* in, int is, int id, vrek_complex* out, int os, int od) const {
        vreknd(require(), howmany, in, is, id, out, os, od);
    }

    std::vector<int> dims_;
    int flags_;
};

// One-dimensional real transforms: forward maps size() reals to size()
// doubles in the half-complex layout, backward maps them back.
class real_plan : public detail::owner<rvrek_plan, rvrek_destroy_plan>,
                  public detail::uniform_calls<real_plan, double> {
public:
    real_plan(int n, direction dir, int plan_flags = flags::estimate)
        : owner(detail::checked_handle(rvrek_create_plan(n, static_cast<int>(dir), plan_flags), "a real plan")) {}

    int size() const { return require()->n; }
    direction dir() const { return static_cast<direction>(require()->dir); }
    int plan_flags() const { return require()->flags; }
    bool in_place() const { return (plan_flags() & VREK_IN_PLACE) != 0; }
    void print() const { rvrek_print_plan(require()); }

private:
    friend class detail::uniform_calls<real_plan, double>;
    void run_one(double* in, double* out) const { rvrek_one(require(), in, out); }
    void run(int howmany, double* in, int is, int id, double* out, int os, int od) const {
        rvrek(require(), howmany, in, is, id, out, os, od);
    }
};

// Multi-dimensional real transforms of a row-major real array: forward
// (real to complex) gives dims.back()/2 + 1 complex values per row, backward
// (complex to real) takes them.  In place, each real row is padded to
// 2*(dims.back()/2 + 1) doubles: padded_real_size() doubles in all.
class real_nd_plan : public detail::owner<rvreknd_plan, rvreknd_destroy_plan> {
public:
    real_nd_plan(std::vector<int> dims, direction dir, int plan_flags = flags::estimate)
        : owner(create(dims, dir, plan_flags)), dims_(std::move(dims)), dir_(dir), flags_(plan_flags) {}
    real_nd_plan(std::initializer_list<int> dims, direction dir, int plan_flags = flags::estimate)
        : real_nd_plan(std::vector<int>(dims), dir, plan_flags) {}

    const std::vector<int>& dims() const { return dims_; }
    direction dir() const { return dir_; }
    bool in_place() const { return (flags_ & VREK_IN_PLACE) != 0; }
    std::int64_t rows() const { return dims_.empty() ? 0 : detail::product(dims_) / dims_.back(); }
    // Reals of one array out of place, doubles of one padded array in place,
    // and complex values of one spectrum.
    std::int64_t real_size() const { return detail::product(dims_); }
    std::int64_t padded_real_size() const { return 2 * complex_size(); }
    std::int64_t complex_size() const { return dims_.empty() ? 0 : rows() * (dims_.back() / 2 + 1); }

    // Out of place, forward plans.
    void operator()(const double* in, std::size_t in_size, complex* out, std::size_t out_size) const {
        check(direction::forward, false);
        detail::check_exact(in, in_size, real_size(), "input");
        detail::check_exact(out, out_size, complex_size(), "output");
        rvreknd_one_real_to_complex(get(), detail::c_ptr(in), detail::c_ptr(out));
    }
    // Out of place, backward plans.
    void operator()(const complex* in, std::size_t in_size, double* out, std::size_t out_size) const {
        check(direction::backward, false);
        detail::check_exact(in, in_size, complex_size(), "input");
        detail::check_exact(out, out_size, real_size(), "output");
        rvreknd_one_complex_to_real(get(), detail::c_ptr(in), out);
    }
    // In place, either direction: data holds padded_real_size() doubles, the
    // padded real array or the spectrum seen as pairs of doubles.
    void operator()(double* data, std::size_t data_size) const {
        check(dir_, true);
        detail::check_exact(data, data_size, padded_real_size(), "data");
        if (dir_ == direction::forward)
            rvreknd_one_real_to_complex(get(), data, nullptr);
        else
            rvreknd_one_complex_to_real(get(), reinterpret_cast<vrek_complex*>(data), nullptr);
    }
    // howmany transforms out of place; the real side in doubles, the complex
    // side in complex elements.
    void batch(int howmany, const double* in, std::size_t in_size, layout in_layout, complex* out,
               std::size_t out_size, layout out_layout) const {
        check(direction::forward, false);
        detail::check_howmany(howmany);
        detail::check_extent(in, in_size, detail::extent(real_size(), howmany, in_layout), "input");
        detail::check_extent(out, out_size, detail::extent(complex_size(), howmany, out_layout), "output");
        rvreknd_real_to_complex(get(), howmany, detail::c_ptr(in), in_layout.stride, in_layout.dist,
                                detail::c_ptr(out), out_layout.stride, out_layout.dist);
    }
    void batch(int howmany, const complex* in, std::size_t in_size, layout in_layout, double* out,
               std::size_t out_size, layout out_layout) const {
        check(direction::backward, false);
        detail::check_howmany(howmany);
        detail::check_extent(in, in_size, detail::extent(complex_size(), howmany, in_layout), "input");
        detail::check_extent(out, out_size, detail::extent(real_size(), howmany, out_layout), "output");
        rvreknd_complex_to_real(get(), howmany, detail::c_ptr(in), in_layout.stride, in_layout.dist, out,
                                out_layout.stride, out_layout.dist);
    }
    // howmany transforms in place: padded real element (r, j) of transform t
    // at t*dist + (2*(n_last/2+1)*r + j)*stride doubles, complex value (r, q)
    // at t*dist + ((n_last/2+1)*r + q)*stride complex elements.  Batches
    // interleave: stride >= howmany, dist 1.
    void batch(int howmany, double* data, std::size_t data_size, layout data_layout) const {
        check(dir_, true);
        detail::check_howmany(howmany);
        const std::int64_t real_extent = detail::extent(padded_real_size(), howmany, data_layout);
        const std::int64_t complex_extent = 2 * detail::extent(complex_size(), howmany, data_layout);
        detail::check_extent(data, data_size, real_extent > complex_extent ? real_extent : complex_extent, "data");
        auto* cdata = reinterpret_cast<vrek_complex*>(data);
        if (dir_ == direction::forward)
            rvreknd_real_to_complex(get(), howmany, data, data_layout.stride, data_layout.dist, nullptr, 0, 0);
        else
            rvreknd_complex_to_real(get(), howmany, cdata, data_layout.stride, data_layout.dist, nullptr, 0, 0);
    }
#ifdef VREK_HPP_SPAN
    void operator()(std::span<const double> in, std::span<complex> out) const {
        (*this)(in.data(), in.size(), out.data(), out.size());
    }
    void operator()(std::span<const complex> in, std::span<double> out) const {
        (*this)(in.data(), in.size(), out.data(), out.size());
    }
    void operator()(std::span<double> data) const { (*this)(data.data(), data.size()); }
    void batch(int howmany, std::span<const double> in, layout in_layout, std::span<complex> out,
               layout out_layout) const {
        batch(howmany, in.data(), in.size(), in_layout, out.data(), out.size(), out_layout);
    }
    void batch(int howmany, std::span<const complex> in, layout in_layout, std::span<double> out,
               layout out_layout) const {
        batch(howmany, in.data(), in.size(), in_layout, out.data(), out.size(), out_layout);
    }
    void batch(int howmany, std::span<double> data, layout data_layout) const {
        batch(howmany, data.data(), data.size(), data_layout);
    }
#endif
    void print() const { rvreknd_print_plan(require()); }

private:
    static rvreknd_plan create(const std::vector<int>& dims, direction dir, int plan_flags) {
        detail::check_dims(dims);
        return detail::checked_handle(
            rvreknd_create_plan(static_cast<int>(dims.size()), dims.data(), static_cast<int>(dir), plan_flags),
            "a multi-dimensional real plan");
    }
    void check(direction wanted, bool in_place_call) const {
        if (dir_ != wanted)
            throw std::invalid_argument(dir_ == direction::forward ? "vrek: a real-to-complex plan takes real input"
                                                                   : "vrek: a complex-to-real plan takes complex input");
        if (in_place() && !in_place_call) throw std::invalid_argument("vrek: an in-place plan takes one array");
        require();
    }

    std::vector<int> dims_;
    direction dir_;
    int flags_;
};

// Wisdom as text (see vrek_export_wisdom_to_string).
inline std::string export_wisdom() {
    char* text = vrek_export_wisdom_to_string();
    std::string s(text);
    vrek_free(text);
    return s;
}
// False, with the store unchanged, when the text is not valid wisdom.
[[nodiscard]] inline bool import_wisdom(const std::string& text) {
    return vrek_import_wisdom_from_string(text.c_str()) == 0;
}
inline void forget_wisdom() { vrek_forget_wisdom(); }

// Threads for the plans created from now on; 0: one per available processor.
inline void set_threads(int nthreads) {
    if (vrek_set_threads(nthreads) != 0) throw std::invalid_argument("vrek: thread count must be >= 0");
}
inline int threads() { return vrek_get_threads(); }

// A standard allocator over vrek_malloc: 64-byte aligned storage that the
// library's leak check counts, e.g. std::vector<vrekpp::complex,
// vrekpp::allocator<vrekpp::complex>>.
template <class T>
struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U>
    allocator(const allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(vrek_malloc(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { vrek_free(p); }
    template <class U>
    bool operator==(const allocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const allocator<U>&) const noexcept {
        return false;
    }
};

// A vector in library memory.
template <class T>
using vector = std::vector<T, allocator<T>>;

}  // namespace vrekpp

#endif
