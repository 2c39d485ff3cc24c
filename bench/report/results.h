// What a run measured, and the figures derived from it that every output
// (CSV, JSON, Markdown, plots) shows the same way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cases.h"
#include "peers.h"
#include "timing.h"

namespace report {

struct CaseResult {
    Case c;
    std::vector<Entry> entries;  // timed loops already released
    std::vector<Skip> skipped;
};

struct RunInfo {
    std::string suite, label, date, cpu, affinity, vrek_version;
    double peak_gflops = 0, peak_start = 0, peak_end = 0;
    std::string peak_method;
    std::string core_pairs_start, core_pairs_end;  // threads suite: how far apart its CPUs were
    Protocol protocol;
    std::map<std::string, std::string> peer_versions;  // library -> version
    std::map<std::string, std::string> peers_missing;  // library -> why it was not used
    double elapsed_seconds = 0;
};

// Nominal GFLOP/s of an entry: 5 N log2 N (half for real input) per
// transform over the median time per transform.
double gflops(const Case& c, const Entry& e);
double percent_of_peak(const RunInfo& run, double gflops);
// How many times faster a runs than b: the median over the rounds of b's
// sample over a's in the same round (taken moments apart, so that a burst
// of noise that slows both cancels), or the ratio of their times where the
// samples do not pair up.
double speed_ratio(const Entry& a, const Entry& b);

// vrek's MEASURE or ESTIMATE entry (batch call, not single calls) at a
// thread count, or null.
const Entry* vrek_entry(const CaseResult& r, const std::string& variant, int threads = 1);
// The faster of vrek's MEASURE and ESTIMATE entries; single: their
// single-call entries of a batch case.
const Entry* vrek_best(const CaseResult& r, bool single = false, int threads = 1);
const Entry* library_entry(const CaseResult& r, const std::string& library);

// The peers in a fixed order, for table columns and plot lines.
const std::vector<std::string>& peer_order();

void write_csv(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results);
void write_json(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results);
void write_markdown(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results);
// Writes plot-<class>.dat and plots.gp into dir; runs gnuplot there when
// run_gnuplot.  Returns a message when plotting was skipped or failed.
std::string write_plots(const std::string& dir, const RunInfo& run, const std::vector<CaseResult>& results,
                        bool run_gnuplot);

}  // namespace report
