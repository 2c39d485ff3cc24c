// The GNU Scientific Library's mixed-radix transforms.  They work in place
// only, so repeated calls grow the data by about sqrt(n) each; the input is
// restored every few calls, early enough that nothing overflows.
#include <memory>

#include "peers.h"

#ifdef VREK_REPORT_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_complex.h>
#include <gsl/gsl_fft_real.h>
#include <gsl/gsl_version.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace report {

namespace {

// Calls between restores: keeps the growth below 2^600.
int restore_period(long long n) {
    const double growth_bits = 0.5 * std::log2(static_cast<double>(n)) + 1.0;
    return std::max(1, std::min(64, static_cast<int>(600.0 / growth_bits)));
}

// Restores data from pristine every period calls of f(data).
template <class F>
std::unique_ptr<Timed> restoring_loop(Keep keep, double* data, const double* pristine, std::size_t count,
                                      int period, F f, std::function<double()> check) {
    auto since = std::make_shared<int>(0);
    keep.push_back(since);
    return make_loop(std::move(keep), [=] {
        if (++*since == period) {
            std::memcpy(data, pristine, count * sizeof(double));
            *since = 0;
        }
        f(data);
    }, std::move(check));
}

// The library's tables for length n, freed with the loop; planning time is
// the wavetable's.
template <class Wavetable, class Workspace>
std::pair<Wavetable*, Workspace*> tables(int n, Keep& keep, Entry& e, Wavetable* (*wt_alloc)(size_t),
                                         void (*wt_free)(Wavetable*), Workspace* (*ws_alloc)(size_t),
                                         void (*ws_free)(Workspace*)) {
    Wavetable* wt = nullptr;
    e.plan_seconds = time_once([&] { wt = wt_alloc(n); });
    Workspace* ws = ws_alloc(n);
    keep.emplace_back(wt, wt_free);
    keep.emplace_back(ws, ws_free);
    return {wt, ws};
}

class GslPeer final : public Peer {
public:
    std::string name() const override { return "gsl"; }
    std::string version() const override { return GSL_VERSION; }
    void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>& skipped) override {
        if (c.dims.size() > 1) return skipped.push_back({name(), "no multi-dimensional transforms"});
        if (c.largest_prime_factor() > kQuadraticPrimeLimit)
            return skipped.push_back({name(), "quadratic in a large prime factor"});
        gsl_set_error_handler_off();
        const int n = c.dims[0], howmany = c.howmany;
        Keep keep;
        Entry e;
        e.library = name();
        e.transforms_per_call = howmany;
        if (c.real) {
            double* data = keep_doubles(n, keep);
            const double* pristine = keep_doubles(n, keep);
            auto [wt, ws] = tables(n, keep, e, gsl_fft_real_wavetable_alloc, gsl_fft_real_wavetable_free,
                                   gsl_fft_real_workspace_alloc, gsl_fft_real_workspace_free);
            auto call = [=](double* x) { gsl_fft_real_transform(x, 1, n, wt, ws); };
            // Its half-complex layout: Re X_k at 2k-1, Im X_k at 2k.
            SpectrumReader at = [=](int, long long k) {
                if (k == 0) return std::complex<double>(data[0], 0);
                if (2 * k == n) return std::complex<double>(data[n - 1], 0);
                return std::complex<double>(data[2 * k - 1], data[2 * k]);
            };
            e.timed = restoring_loop(std::move(keep), data, pristine, n, restore_period(n), call,
                                     checked(c, data, [=] { call(data); }, 1, at));
        } else {
            const std::size_t count = static_cast<std::size_t>(n) * howmany * 2;
            double* data = keep_doubles(count, keep);
            const double* pristine = keep_doubles(count, keep);
            auto [wt, ws] = tables(n, keep, e, gsl_fft_complex_wavetable_alloc, gsl_fft_complex_wavetable_free,
                                   gsl_fft_complex_workspace_alloc, gsl_fft_complex_workspace_free);
            // A batch is a loop of single calls: the library has no batch call.
            auto call = [=](double* x) {
                for (int t = 0; t < howmany; ++t) gsl_fft_complex_forward(x + 2 * std::size_t(n) * t, 1, n, wt, ws);
            };
            e.timed = restoring_loop(std::move(keep), data, pristine, count, restore_period(n), call,
                                     checked(c, data, [=] { call(data); }, howmany, interleaved(data, n)));
        }
        out.push_back(std::move(e));
    }
};

}  // namespace

std::unique_ptr<Peer> make_gsl_peer() { return std::make_unique<GslPeer>(); }

}  // namespace report

#else

namespace report {
std::unique_ptr<Peer> make_gsl_peer() { return nullptr; }
}  // namespace report

#endif
