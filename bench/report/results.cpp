/*
 * Turns timed entries into the figures the reports print, and looks up the entry for a table cell.
 * The lookups return the first match or null. Their pointers lead into the CaseResult's own
 * entries, so they hold only while that vector is unchanged.
 */
#include "results.h"

#include <algorithm>

namespace report {

double gflops(const Case& c, const Entry& e) {
    if (e.median <= 0) return 0;
    // The division by howmany gives the work of one transform: with howmany 8, a single-call entry
    // is credited with one eighth of the case and a batched entry with all of it.
    return c.nominal_flops() / c.howmany * e.transforms_per_call / e.median * 1e-9;
}

double speed_ratio(const Entry& a, const Entry& b) {
    if (a.per_call.empty() || a.per_call.size() != b.per_call.size()) return a.median > 0 ? b.median / a.median : 0;
    std::vector<double> r;
    for (std::size_t s = 0; s < a.per_call.size(); ++s) r.push_back(b.per_call[s] / a.per_call[s]);
    // Ratios of 1.0, 1.2 and 3.0 give 1.2, so one disturbed round does not move the figure.
    std::sort(r.begin(), r.end());
    const std::size_t m = r.size() / 2;
    return r.size() % 2 ? r[m] : 0.5 * (r[m - 1] + r[m]);
}

double percent_of_peak(const RunInfo& run, double g) { return run.peak_gflops > 0 ? 100.0 * g / run.peak_gflops : 0; }

const Entry* vrek_entry(const CaseResult& r, const std::string& variant, int threads) {
    for (const Entry& e : r.entries)
        if (e.library == "vrek" && e.variant == variant && e.threads == threads) return &e;
    return nullptr;
}

const Entry* vrek_best(const CaseResult& r, bool single, int threads) {
    const std::string suffix = single ? "-single" : "";
    const Entry* m = vrek_entry(r, "measure" + suffix, threads);
    const Entry* e = vrek_entry(r, "estimate" + suffix, threads);
    if (!m || !e) return m ? m : e;
    return m->median <= e->median ? m : e;
}

const Entry* library_entry(const CaseResult& r, const std::string& library) {
    for (const Entry& e : r.entries)
        if (e.library == library) return &e;
    return nullptr;
}

const std::vector<std::string>& peer_order() {
    static const std::vector<std::string> order = {"gsl", "eigen", "numpy", "scipy"};
    return order;
}

}  // namespace report
