// vrek itself: MEASURE and ESTIMATE plans, out of place, each timed, with
// planning time; batches also time single calls of the same plan, one per
// transform of the batch.  Within a placement both plans run on the same
// arrays, so that their ratio compares plans, not where arrays lie (each
// plan on arrays of its own moved the ratio of two identical plans by up
// to 7%).
#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include <algorithm>

#include "peers.h"

namespace report {

namespace {

constexpr int kForward = VREK_FORWARD;

// Makes the plan `repeats` times (each a full planning: no wisdom is
// consulted), keeps the last and reports the median planning time.
template <class Make, class Destroy>
auto planned(int repeats, double* seconds, Make make, Destroy destroy) {
    std::vector<double> t;
    decltype(make()) p = nullptr;
    // At least one pass is made, so that even with repeats at 0 there is a plan to return and a
    // time to take the median of.
    for (int k = 0; k < std::max(1, repeats); ++k) {
        // The previous plan goes before the next is made and outside the timed call, so its
        // destruction is not counted and no two of these plans exist at once.
        if (p) destroy(p);
        t.push_back(time_once([&] { p = make(); }));
    }
    // With an even count the upper of the two middle values is taken: t[2] out of 4.
    std::sort(t.begin(), t.end());
    *seconds = t[t.size() / 2];
    return p;
}

// Built with push_back because a braced list would copy its element, and a unique_ptr cannot be
// copied.
VrekTimings one(std::unique_ptr<Timed> t) {
    VrekTimings v;
    v.push_back(std::move(t));
    return v;
}

// Only the last dimension is halved: 4 x 6 has 24 points, so 4 rows of 6 / 2 + 1 = 4 complex
// values, which makes 32 doubles.
std::size_t real_nd_out_doubles(const Case& c) {
    const long long rows = c.points() / c.dims.back();
    return static_cast<std::size_t>(rows) * (c.dims.back() / 2 + 1) * 2;
}

// A case's input and output, kept alive by `keep`, which every loop on them copies.
struct Arrays {
    Keep keep;
    double* in = nullptr;
    double* out = nullptr;
};

Arrays arrays_for(const Case& c) {
    Arrays a;
    const std::size_t points = static_cast<std::size_t>(c.points()) * static_cast<std::size_t>(c.howmany);
    const std::size_t in_doubles = c.real ? points : 2 * points;
    const std::size_t out_doubles = !c.real ? 2 * points : c.dims.size() == 1 ? points : real_nd_out_doubles(c);
    a.in = keep_doubles(in_doubles, a.keep);
    a.out = keep_doubles(out_doubles, a.keep);
    return a;
}

// A batch case gives two loops over one plan: the batch call, then single
// calls of the same plan.
VrekTimings complex_1d(const Case& c, const Arrays& a, int flags, int repeats, double* plan_seconds) {
    Keep keep = a.keep;
    double *in = a.in, *out = a.out;
    const int n = c.dims[0], howmany = c.howmany;
    const std::size_t count = static_cast<std::size_t>(n) * howmany * 2;
    auto* ci = reinterpret_cast<vrek_complex*>(in);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    vrek_plan p = planned(
        repeats, plan_seconds, [&] { return vrek_create_plan_specific(n, kForward, flags, ci, 1, co, 1); },
        vrek_destroy_plan);
    keep.emplace_back(p, vrek_destroy_plan);
    fill_random(in, count);  // MEASURE planning may have written the arrays
    auto batch = [=] { vrek(p, howmany, ci, 1, n, co, 1, n); };
    // Single calls go over the batch's own transforms, one call each, so
    // that both loops move the same data through the same caches.
    auto single = [=] {
        for (int t = 0; t < howmany; ++t) vrek_one(p, ci + static_cast<std::ptrdiff_t>(t) * n, co + static_cast<std::ptrdiff_t>(t) * n);
    };
    VrekTimings t;
    if (howmany > 1) t.push_back(make_loop(keep, batch, checked(c, in, batch, howmany, interleaved(out, n))));
    t.push_back(make_loop(std::move(keep), single, checked(c, in, single, howmany, interleaved(out, n))));
    return t;
}

VrekTimings real_1d(const Case& c, const Arrays& a, int flags, int repeats, double* plan_seconds) {
    Keep keep = a.keep;
    double *in = a.in, *out = a.out;
    const int n = c.dims[0];
    rvrek_plan p = planned(
        repeats, plan_seconds, [&] { return rvrek_create_plan_specific(n, kForward, flags, in, 1, out, 1); },
        rvrek_destroy_plan);
    keep.emplace_back(p, rvrek_destroy_plan);
    fill_random(in, n);
    auto call = [=] { rvrek_one(p, in, out); };
    // The half-complex layout: real parts from the front, imaginary parts from the back.
    SpectrumReader half_complex = [=](int, long long k) {
        return std::complex<double>(out[k], 2 * k == n || k == 0 ? 0.0 : out[n - k]);
    };
    return one(make_loop(std::move(keep), call, checked(c, in, call, 1, half_complex)));
}

VrekTimings complex_nd(const Case& c, const Arrays& a, int flags, int repeats, double* plan_seconds) {
    Keep keep = a.keep;
    double *in = a.in, *out = a.out;
    const std::size_t count = static_cast<std::size_t>(c.points()) * 2;
    auto* ci = reinterpret_cast<vrek_complex*>(in);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    const int rank = static_cast<int>(c.dims.size());
    vreknd_plan p = planned(
        repeats, plan_seconds,
        [&] { return vreknd_create_plan_specific(rank, c.dims.data(), kForward, flags, ci, 1, co, 1); },
        vreknd_destroy_plan);
    keep.emplace_back(p, vreknd_destroy_plan);
    fill_random(in, count);
    auto call = [=] { vreknd_one(p, ci, co); };
    return one(make_loop(std::move(keep), call, checked(c, in, call, 1, interleaved(out, 0))));
}

VrekTimings real_nd(const Case& c, const Arrays& a, int flags, int repeats, double* plan_seconds) {
    Keep keep = a.keep;
    double *in = a.in, *out = a.out;
    const std::size_t count = static_cast<std::size_t>(c.points());
    const int rank = static_cast<int>(c.dims.size());
    rvreknd_plan p = planned(
        repeats, plan_seconds,
        [&] { return rvreknd_create_plan_specific(rank, c.dims.data(), kForward, flags, in, 1, out, 1); },
        rvreknd_destroy_plan);
    keep.emplace_back(p, rvreknd_destroy_plan);
    fill_random(in, count);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    auto call = [=] { rvreknd_one_real_to_complex(p, in, co); };
    return one(make_loop(std::move(keep), call, checked(c, in, call, 1, interleaved(out, 0))));
}

VrekTimings timings_on(const Case& c, const Arrays& a, bool measure, int repeats, double* plan_seconds) {
    const int flags = (measure ? VREK_MEASURE : VREK_ESTIMATE) | VREK_OUT_OF_PLACE;
    if (c.dims.size() == 1)
        return c.real ? real_1d(c, a, flags, repeats, plan_seconds) : complex_1d(c, a, flags, repeats, plan_seconds);
    return c.real ? real_nd(c, a, flags, repeats, plan_seconds) : complex_nd(c, a, flags, repeats, plan_seconds);
}

class VrekPeer final : public Peer {
public:
    explicit VrekPeer(int plan_repeats) : plan_repeats_(plan_repeats) {}
    std::string name() const override { return "vrek"; }
    std::string version() const override { return vrek_version; }
    void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>&) override {
        const Arrays arrays = arrays_for(c);
        for (bool measure : {true, false}) {
            double plan_seconds = 0;
            VrekTimings t = timings_on(c, arrays, measure, plan_repeats_, &plan_seconds);
            for (size_t k = 0; k < t.size(); ++k) {
                const bool single = k > 0;
                Entry e;
                e.library = "vrek";
                e.variant = std::string(measure ? "measure" : "estimate") + (single ? "-single" : "");
                e.transforms_per_call = c.howmany;
                e.plan_seconds = plan_seconds;
                e.timed = std::move(t[k]);
                out.push_back(std::move(e));
            }
        }
    }

private:
    int plan_repeats_;
};

}  // namespace

VrekTimings make_vrek_timings(const Case& c, bool measure, int repeats, double* plan_seconds) {
    return timings_on(c, arrays_for(c), measure, repeats, plan_seconds);
}

std::unique_ptr<Peer> make_vrek_peer(int plan_repeats) { return std::make_unique<VrekPeer>(plan_repeats); }

}  // namespace report
