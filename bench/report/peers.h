// The libraries the report compares.  Each peer turns a case into timed
// entries (none when it cannot do the case, with the reason) and owns the
// arrays and plans those entries use.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "check.h"
#include "timing.h"

namespace report {

struct Skip {
    std::string library, reason;
};

class Peer {
public:
    virtual ~Peer() = default;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
    virtual void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>& skipped) = 0;
};

// vrek's timed loops for a case with a MEASURE or ESTIMATE plan (made under
// the thread count in force): one loop, or for a batch the batch call and
// then single calls of the same plan.  Also used by the thread children.
using VrekTimings = std::vector<std::unique_ptr<Timed>>;
// Planning runs plan_repeats times; plan_seconds gets the median.
VrekTimings make_vrek_timings(const Case& c, bool measure, int plan_repeats, double* plan_seconds);

std::unique_ptr<Peer> make_vrek_peer(int plan_repeats);
std::unique_ptr<Peer> make_gsl_peer();    // null when built without GSL
std::unique_ptr<Peer> make_eigen_peer();  // null when built without Eigen
// numpy.fft and scipy.fft through a Python process; null with a reason in
// why_not when the interpreter or both modules are missing.
std::unique_ptr<Peer> make_python_peer(const std::string& interpreter, const std::vector<std::string>& wanted,
                                       std::string& why_not);

// Keeps the arrays and plans of a timed loop alive as long as the loop.
using Keep = std::vector<std::shared_ptr<void>>;

// 64-byte aligned doubles filled with reproducible values in [-0.5, 0.5).
double* keep_doubles(std::size_t count, Keep& keep);
void fill_random(double* x, std::size_t count);

// A timed loop around one call; f is inlined into the loop.  check runs
// the tone check (see Timed::check).
template <class F>
class Loop final : public Timed {
public:
    Loop(Keep keep, F f, std::function<double()> check)
        : keep_(std::move(keep)), f_(std::move(f)), check_(std::move(check)) {}
    double run(long reps) override {
        // A copy of the call on the stack keeps its captures in registers.
        // Read from this object after every call, they could alias the
        // call's last stores in their low address bits: two plans of one
        // 32-point recipe then ran 8.2 and 10.9 ns a call, as the objects fell.
        F f = f_;
        const double t0 = seconds_now();
        for (long r = 0; r < reps; ++r) f();
        return seconds_now() - t0;
    }
    double check() override { return check_ ? check_() : -1; }

private:
    Keep keep_;
    F f_;
    std::function<double()> check_;
};

template <class F>
std::unique_ptr<Timed> make_loop(Keep keep, F f, std::function<double()> check = {}) {
    return std::make_unique<Loop<F>>(std::move(keep), std::move(f), std::move(check));
}

// The tone check of a loop: tone into in, one call, output read by `at`.
template <class Call>
std::function<double()> checked(const Case& c, double* in, Call call, int transforms, SpectrumReader at) {
    return [=] {
        tone_input(c, in);
        call();
        return tone_error(c, transforms, at);
    };
}

// Seconds taken by f(), for planning times.
template <class F>
double time_once(F&& f) {
    const double t0 = seconds_now();
    f();
    return seconds_now() - t0;
}

// Libraries whose arbitrary-factor code is quadratic in a prime factor are
// skipped past this factor: one call would take seconds.
constexpr int kQuadraticPrimeLimit = 10000;

}  // namespace report
