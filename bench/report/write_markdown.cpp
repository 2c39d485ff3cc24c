// The human-readable report: the run's facts, then tables of speed (GFLOP/s
// and % of the measured FMA peak) per case.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

#include "results.h"

namespace report {

namespace {

// f holds one conversion for v and may carry literal text: "%.0f%%" turns 37.6 into 38%.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A null e, meaning that no such entry ran, becomes a dash, so callers can pass lookup results
// straight in.
std::string speed_cell(const RunInfo& run, const CaseResult& r, const Entry* e) {
    if (!e) return "-";
    const double g = gflops(r.c, *e);
    const double pct = percent_of_peak(run, g);
    // Values below 1 get one more decimal, so that slow cases keep a readable figure: 12.34 at
    // 37.6% prints 12.3 (38%), and 0.534 at 0.46% prints 0.53 (0.5%).
    return fmt(g < 1 ? "%.2f" : "%.1f", g) + " (" + fmt(pct < 1 ? "%.1f%%" : "%.0f%%", pct) + ")";
}

// Above 1 means that a is the faster one. A median of 0 is the default of an entry that was never
// measured, and gives a dash like a missing entry.
std::string ratio_cell(const Entry* a, const Entry* b) {
    if (!a || !b || a->median <= 0) return "-";
    return fmt("%.2f", speed_ratio(*a, *b));
}

// Planning times under 10 ms keep two decimals: 0.00345 s prints 3.45, while 0.25 s prints 250. A
// negative time means the entry recorded no planning.
std::string ms_cell(const Entry* e) {
    if (!e || e->plan_seconds < 0) return "-";
    return fmt(e->plan_seconds < 0.01 ? "%.2f" : "%.0f", e->plan_seconds * 1e3);
}

// A batch of 64 whose shape reads 1024 is labelled "64 x complex 1024".
std::string case_label(const Case& c) {
    if (c.batch()) return std::to_string(c.howmany) + " x complex " + c.shape();
    return std::string(c.real ? "real " : "complex ") + c.shape();
}

// Peers that have an entry somewhere in the results, in the fixed order.
std::vector<std::string> peers_present(const std::vector<CaseResult>& results) {
    std::vector<std::string> v;
    for (const std::string& p : peer_order())
        for (const CaseResult& r : results)
            if (library_entry(r, p)) {
                // One hit is enough; without the break a peer would get a column for each case it
                // ran in. A library that peer_order() does not list gets no column at all.
                v.push_back(p);
                break;
            }
    return v;
}

// Prints either the regular cases or the plot-only ones, so write_markdown calls it once for each
// kind.
void speed_table(std::ostream& f, const RunInfo& run, const std::vector<CaseResult>& all, bool plot_only) {
    std::vector<const CaseResult*> rows;
    for (const CaseResult& r : all)
        if (r.c.plot_only == plot_only) rows.push_back(&r);
    // Returns before the header is written, so no table without rows appears.
    if (rows.empty()) return;
    // Taken from all results and not just from rows, so that both tables of a report have the same
    // columns, even if one peer then shows only dashes.
    const std::vector<std::string> peers = peers_present(all);
    f << "| case | vrek | MEASURE / ESTIMATE |";
    for (const std::string& p : peers) f << ' ' << p << " |";
    if (!peers.empty()) f << " vrek / best peer |";
    f << "\n|---|---:|---:|";
    // Completes the alignment row: three fixed columns, one per peer, and one for the ratio if
    // there are peers. Two peers make 3 + 2 + 1 = 6, and the count must match the header for
    // Markdown to see a table.
    for (size_t k = 0; k < peers.size() + (peers.empty() ? 0 : 1); ++k) f << "---:|";
    f << '\n';
    for (const CaseResult* row : rows) {
        const CaseResult& r = *row;
        const Entry* best = vrek_best(r);
        f << "| " << case_label(r.c) << " | " << speed_cell(run, r, best) << " | "
          << ratio_cell(vrek_entry(r, "measure"), vrek_entry(r, "estimate")) << " |";
        const Entry* best_peer = nullptr;
        for (const std::string& p : peers) {
            const Entry* e = library_entry(r, p);
            // Compares time per transform, since one entry's call may do a whole batch and
            // another's a single transform: 64 transforms in 96 us (1.5 us each) beat one in 2 us.
            if (e && (!best_peer || e->median / e->transforms_per_call <
                                        best_peer->median / best_peer->transforms_per_call))
                best_peer = e;
            f << ' ' << speed_cell(run, r, e) << " |";
        }
        // Both speeds are for the same case, so the nominal work cancels and the quotient compares
        // medians per transform. Unlike ratio_cell it does not pair samples round by round.
        if (!peers.empty())
            f << ' '
              << (best && best_peer ? fmt("%.2f", gflops(r.c, *best) / gflops(r.c, *best_peer)) : std::string("-"))
              << " |";
        f << '\n';
    }
}

// Writes its header unconditionally, so write_markdown first makes sure that some case is a batch.
void batch_table(std::ostream& f, const RunInfo& run, const std::vector<CaseResult>& results) {
    f << "| batch | batched call | single calls, same plan | batched / single |\n|---|---:|---:|---:|\n";
    for (const CaseResult& r : results) {
        if (!r.c.batch()) continue;
        const Entry* b = vrek_best(r);
        const Entry* s = vrek_best(r, true);
        // Speeds are per transform, so a value above 1 is what the batched call gains over calling
        // once per transform.
        f << "| " << case_label(r.c) << " | " << speed_cell(run, r, b) << " | " << speed_cell(run, r, s) << " | "
          << (b && s ? fmt("%.2f", gflops(r.c, *b) / gflops(r.c, *s)) : std::string("-")) << " |\n";
    }
}

// Sets the speed that MEASURE gains beside the planning time it costs.
void planner_table(std::ostream& f, const RunInfo& run, const std::vector<CaseResult>& results) {
    f << "| case | MEASURE | ESTIMATE | MEASURE / ESTIMATE | planning MEASURE (ms) | planning ESTIMATE (ms) |\n"
         "|---|---:|---:|---:|---:|---:|\n";
    for (const CaseResult& r : results) {
        const Entry* m = vrek_entry(r, "measure");
        const Entry* e = vrek_entry(r, "estimate");
        // A case with only one of the two entries still gets its row, with dashes for the other.
        if (!m && !e) continue;
        f << "| " << case_label(r.c) << " | " << speed_cell(run, r, m) << " | " << speed_cell(run, r, e) << " | "
          << ratio_cell(m, e) << " | " << ms_cell(m) << " | " << ms_cell(e) << " |\n";
    }
}

// Bytes to units of 1048576, so 3145728 prints 3.00; a missing entry or an unknown peak (-1)
// prints a dash.
std::string mb(const Entry* e) { return e && e->peak_bytes >= 0 ? fmt("%.2f", e->peak_bytes / 1048576.0) : "-"; }

void threads_table(std::ostream& f, const RunInfo& run, const std::vector<CaseResult>& results) {
    // The set sorts the thread counts and drops duplicates; header and rows both walk it, which
    // keeps each cell under its heading.
    std::set<int> counts;
    for (const CaseResult& r : results)
        for (const Entry& e : r.entries) counts.insert(e.threads);
    // The first entry names the variant for the whole table. The lookups below ask for that one
    // alone, so a case that ran only another variant shows dashes.
    const std::string variant = results.empty() || results[0].entries.empty() ? "estimate"
                                                                               : results[0].entries[0].variant;
    f << "Speed-up: time with 1 thread / time with k threads, " << variant << " plans made after vrek_set_threads(k).\n"
      << "Peak memory: the library's own allocations (plans and scratch), not the arrays.\n\n";
    f << "| case | 1 thread |";
    for (int k : counts)
        if (k != 1) f << " x" << k << " |";
    // Memory is compared at 8 threads where that count ran.
    const int mem_threads = counts.count(8) ? 8 : *counts.rbegin();
    f << " peak MB, 1 thread | peak MB, " << mem_threads << " threads |\n|---|---:|";
    // The header already has two alignment cells. With counts 1, 2, 4 and 8 there remain three
    // speed-ups and two memory columns, which are the five turns of this loop; the sum relies on 1
    // being among the counts.
    for (size_t k = 1; k < counts.size() + 2; ++k) f << "---:|";
    f << '\n';
    for (const CaseResult& r : results) {
        const Entry* one = vrek_entry(r, variant, 1);
        f << "| " << case_label(r.c) << " | " << speed_cell(run, r, one) << " |";
        for (int k : counts) {
            if (k == 1) continue;
            const Entry* e = vrek_entry(r, variant, k);
            // 8 ms with one thread against 2.5 ms with four prints 3.20. Without a 1-thread entry
            // there is no base, and the whole row of speed-ups is dashes.
            f << ' ' << (one && e ? fmt("%.2f", one->median / e->median) : std::string("-")) << " |";
        }
        f << ' ' << mb(one) << " | " << mb(vrek_entry(r, variant, mem_threads)) << " |\n";
    }
}

}  // namespace

// Writes the run's facts as a bullet list, then the tables that the suite calls for. The threads
// suite has its own table, the planner suite shows only the planner table, and other suites get
// speed, batches and planner.
void write_markdown(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results) {
    std::ofstream f(path);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << "# vrek benchmark: suite " << run.suite << "\n\n";
    f << "- " << run.date << (run.label.empty() ? "" : ", " + run.label) << "; " << run.vrek_version << "\n";
    f << "- CPU: " << run.cpu << "; pinned to CPU(s) " << run.affinity << "\n";
    f << "- FMA peak measured in this run: " << fmt("%.1f", run.peak_gflops) << " GFLOP/s (" << run.peak_method
      << "; " << fmt("%.1f", run.peak_start) << " at the start, " << fmt("%.1f", run.peak_end) << " at the end)\n";
    // Empty when the run did not record core distances, and the line is then left out.
    if (!run.core_pairs_start.empty())
        f << "- Cores, at the start: " << run.core_pairs_start << "; at the end: " << run.core_pairs_end << "\n";
    // With a single placement the median over placements is just that placement's fastest sample,
    // so the text below describes the simpler rule.
    const bool placed = run.protocol.placements > 1;
    f << "- Speed: 5 N log2 N / t in GFLOP/s (half that for real input; per transform for batches), with % of the"
         " peak. Each entry takes "
      << run.protocol.samples << " samples of at least " << fmt("%g", run.protocol.min_sample_seconds * 1e3)
      << " ms each, " << (run.suite == "threads" ? "thread counts" : "libraries") << " interleaved sample by sample"
      << (placed ? "; it is set up " + std::to_string(run.protocol.placements) +
                       " times, each in a process of its own (its own arrays at their own page offsets, its own plan),"
                       " and its samples go round"
                       " these placements. t is the median over the placements of each one's fastest sample."
                 : std::string(". t is the fastest sample."))
      << (run.suite == "threads" ? " The calling thread of placement p runs on the p-th CPU of the run's set for"
                                   " every thread count, so that a speed-up compares work started on one core."
                                 : " vrek: the faster of its MEASURE and ESTIMATE plans, out of place; MEASURE /"
                                   " ESTIMATE is the median of their ratios round by round.")
      << "\n";
    for (const auto& [lib, ver] : run.peer_versions) f << "- " << lib << " " << ver << "\n";
    for (const auto& [lib, why] : run.peers_missing) f << "- not compared: " << lib << " (" << why << ")\n";
    // Starts at the value that marks an unchecked entry, so it stays negative if no entry was
    // checked and the summary line is then omitted.
    double worst = -1;
    for (const CaseResult& r : results)
        for (const Entry& e : r.entries) {
            // An unchecked entry holds -1 and cannot trip this. A failure is reported as a line of
            // its own and the report goes on, with the entry's speed still in the tables.
            if (e.check_error > kToneTolerance)
                f << "- **CHECK FAILED**: " << e.library << " " << e.variant << " on " << r.c.name
                  << " computes something else (tone error " << fmt("%.2g", e.check_error) << ")\n";
            worst = std::max(worst, e.check_error);
        }
    if (worst >= 0)
        f << "- Checked: every entry transformed a tone to its exact spectrum within " << fmt("%.1e", worst)
          << " (relative; limit " << fmt("%.0e", kToneTolerance) << ")\n";
    // The same peer is often skipped for the same reason in many cases; the set folds these into
    // one line each, sorted by library.
    std::set<std::string> reasons;
    for (const CaseResult& r : results)
        for (const Skip& s : r.skipped) reasons.insert(s.library + ": " + s.reason);
    for (const std::string& s : reasons) f << "- skipped where '-': " << s << "\n";
    // The blank line ends the bullet list; without it Markdown would take the text that follows as
    // part of the last bullet.
    f << "\n";
    if (run.suite == "threads") {
        threads_table(f, run, results);
        return;
    }
    if (run.suite != "planner") {
        speed_table(f, run, results, false);
        // Tests first so that the heading is not printed above nothing; the batch section below
        // does the same.
        if (std::any_of(results.begin(), results.end(), [](const CaseResult& r) { return r.c.plot_only; })) {
            f << "\n## The other powers of two, for the plots\n\n";
            speed_table(f, run, results, true);
        }
        if (std::any_of(results.begin(), results.end(), [](const CaseResult& r) { return r.c.batch(); })) {
            f << "\n## Batches, per transform\n\n";
            batch_table(f, run, results);
        }
        f << "\n## Planner\n\n";
    }
    // Reached by every suite but threads. For the planner suite it follows the facts directly,
    // without a heading.
    planner_table(f, run, results);
}

}  // namespace report
