// vrek itself: MEASURE and ESTIMATE plans, out of place, each timed, with
// planning time; batches also time single calls of the same plan.
#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "peers.h"

namespace report {

namespace {

constexpr int kForward = VREK_FORWARD;

VrekTimings one(std::unique_ptr<Timed> t) {
    VrekTimings v;
    v.push_back(std::move(t));
    return v;
}

std::size_t real_nd_out_doubles(const Case& c) {
    const long long rows = c.points() / c.dims.back();
    return static_cast<std::size_t>(rows) * (c.dims.back() / 2 + 1) * 2;
}

// A batch case gives two loops over one plan: the batch call, then single
// calls of the same plan.
VrekTimings complex_1d(const Case& c, int flags, double* plan_seconds) {
    Keep keep;
    const int n = c.dims[0], howmany = c.howmany;
    const std::size_t count = static_cast<std::size_t>(n) * howmany * 2;
    double* in = keep_doubles(count, keep);
    double* out = keep_doubles(count, keep);
    auto* ci = reinterpret_cast<vrek_complex*>(in);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    vrek_plan p = nullptr;
    *plan_seconds = time_once([&] { p = vrek_create_plan_specific(n, kForward, flags, ci, 1, co, 1); });
    keep.emplace_back(p, vrek_destroy_plan);
    fill_random(in, count);  // MEASURE planning may have written the arrays
    VrekTimings t;
    if (howmany > 1) t.push_back(make_loop(keep, [=] { vrek(p, howmany, ci, 1, n, co, 1, n); }));
    t.push_back(make_loop(std::move(keep), [=] { vrek_one(p, ci, co); }));
    return t;
}

VrekTimings real_1d(const Case& c, int flags, double* plan_seconds) {
    Keep keep;
    const int n = c.dims[0];
    double* in = keep_doubles(n, keep);
    double* out = keep_doubles(n, keep);
    rvrek_plan p = nullptr;
    *plan_seconds = time_once([&] { p = rvrek_create_plan_specific(n, kForward, flags, in, 1, out, 1); });
    keep.emplace_back(p, rvrek_destroy_plan);
    fill_random(in, n);
    return one(make_loop(std::move(keep), [=] { rvrek_one(p, in, out); }));
}

VrekTimings complex_nd(const Case& c, int flags, double* plan_seconds) {
    Keep keep;
    const std::size_t count = static_cast<std::size_t>(c.points()) * 2;
    double* in = keep_doubles(count, keep);
    double* out = keep_doubles(count, keep);
    auto* ci = reinterpret_cast<vrek_complex*>(in);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    const int rank = static_cast<int>(c.dims.size());
    vreknd_plan p = nullptr;
    *plan_seconds =
        time_once([&] { p = vreknd_create_plan_specific(rank, c.dims.data(), kForward, flags, ci, 1, co, 1); });
    keep.emplace_back(p, vreknd_destroy_plan);
    fill_random(in, count);
    return one(make_loop(std::move(keep), [=] { vreknd_one(p, ci, co); }));
}

VrekTimings real_nd(const Case& c, int flags, double* plan_seconds) {
    Keep keep;
    const std::size_t count = static_cast<std::size_t>(c.points());
    double* in = keep_doubles(count, keep);
    double* out = keep_doubles(real_nd_out_doubles(c), keep);
    const int rank = static_cast<int>(c.dims.size());
    rvreknd_plan p = nullptr;
    *plan_seconds =
        time_once([&] { p = rvreknd_create_plan_specific(rank, c.dims.data(), kForward, flags, in, 1, out, 1); });
    keep.emplace_back(p, rvreknd_destroy_plan);
    fill_random(in, count);
    auto* co = reinterpret_cast<vrek_complex*>(out);
    return one(make_loop(std::move(keep), [=] { rvreknd_one_real_to_complex(p, in, co); }));
}

class VrekPeer final : public Peer {
public:
    std::string name() const override { return "vrek"; }
    std::string version() const override { return vrek_version; }
    void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>&) override {
        for (bool measure : {true, false}) {
            double plan_seconds = 0;
            VrekTimings t = make_vrek_timings(c, measure, &plan_seconds);
            for (size_t k = 0; k < t.size(); ++k) {
                const bool single = k > 0;
                Entry e;
                e.library = "vrek";
                e.variant = std::string(measure ? "measure" : "estimate") + (single ? "-single" : "");
                e.transforms_per_call = single ? 1 : c.howmany;
                e.plan_seconds = plan_seconds;
                e.timed = std::move(t[k]);
                out.push_back(std::move(e));
            }
        }
    }
};

}  // namespace

VrekTimings make_vrek_timings(const Case& c, bool measure, double* plan_seconds) {
    const int flags = (measure ? VREK_MEASURE : VREK_ESTIMATE) | VREK_OUT_OF_PLACE;
    if (c.dims.size() == 1)
        return c.real ? real_1d(c, flags, plan_seconds) : complex_1d(c, flags, plan_seconds);
    return c.real ? real_nd(c, flags, plan_seconds) : complex_nd(c, flags, plan_seconds);
}

std::unique_ptr<Peer> make_vrek_peer() { return std::make_unique<VrekPeer>(); }

}  // namespace report
