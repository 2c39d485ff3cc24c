// vrek_report: times vrek and the FFT libraries found at build time on a
// named suite of cases, and writes a CSV, a JSON file, a Markdown report and
// gnuplot plots into one folder.  Pin it to a core (scripts/run-bench.sh
// does) so that every figure of the run comes from the same core.
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <vrek/vrek.h>

#include "cases.h"
#include "core_pairs.h"
#include "fma_peak.h"
#include "options.h"
#include "peers.h"
#include "placements.h"
#include "progress.h"
#include "remote.h"
#include "results.h"

namespace report {

namespace {

std::string cpu_model() {
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string affinity_text() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return "?";
    std::string s;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &set)) continue;
        int last = c;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        if (!s.empty()) s += ',';
        s.append(std::to_string(c));
        if (last > c) s.append("-").append(std::to_string(last));
        c = last;
    }
    return s;
}

std::string utc_now() {
    const std::time_t t = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    return buf;
}

// A filter matches a name containing it; a leading ^ ties it to the start
// of the name, a trailing $ to the end.
bool filter_matches(std::string f, const std::string& name) {
    const bool start = !f.empty() && f.front() == '^';
    if (start) f.erase(0, 1);
    const bool end = !f.empty() && f.back() == '$';
    if (end) f.pop_back();
    if (start && end) return name == f;
    if (start) return name.rfind(f, 0) == 0;
    if (end) return name.size() >= f.size() && name.compare(name.size() - f.size(), f.size(), f) == 0;
    return name.find(f) != std::string::npos;
}

std::vector<Case> selected_cases(const Options& o) {
    std::vector<Case> all;
    suite_cases(o.suite, o.howmany, all);
    if (o.filters.empty()) return all;
    std::vector<Case> picked;
    for (const Case& c : all)
        for (const std::string& f : o.filters)
            if (filter_matches(f, c.name)) {
                picked.push_back(c);
                break;
            }
    return picked;
}

// Runs each entry's tone check, then releases its loop and arrays.
void finish_entries(std::vector<Entry>& entries) {
    for (Entry& e : entries) {
        e.check_error = e.timed->check();
        e.timed.reset();
    }
}

// The libraries the suite compares, with their versions (or why not) in run.
std::vector<std::unique_ptr<Peer>> make_peers(const Options& o, RunInfo& run) {
    std::vector<std::unique_ptr<Peer>> peers;
    // The planner suite plans each case three times for a steadier planning time.
    if (o.suite != "threads") peers.push_back(make_vrek_peer(o.suite == "planner" ? 3 : 1));
    const bool with_peers = o.suite == "full" || o.suite == "quick";
    auto wants = [&](const std::string& p) {
        return with_peers && std::find(o.peers.begin(), o.peers.end(), p) != o.peers.end();
    };
    auto add_peer = [&](const std::string& name, std::unique_ptr<Peer> peer, const char* why) {
        if (!wants(name)) return;
        if (peer)
            peers.push_back(std::move(peer));
        else
            run.peers_missing[name] = why;
    };
    add_peer("gsl", make_gsl_peer(), "built without libgsl-dev");
    add_peer("eigen", make_eigen_peer(), "built without libeigen3-dev");
    if (with_peers) {
        // Debian packages kissfft in single precision only; this report is double precision.
        run.peers_missing["kissfft"] = "Debian packages only its single-precision build";
        std::vector<std::string> py;
        for (const char* m : {"numpy", "scipy"})
            if (wants(m)) py.push_back(m);
        std::string why;
        auto python = make_python_peer(o.python, py, why);
        if (!why.empty())
            for (const std::string& m : py)
                if (why.find(m) != std::string::npos || !python) run.peers_missing[m] = why;
        if (python) peers.push_back(std::move(python));
    }
    for (const auto& p : peers)
        if (p->name() == "python") {
            std::istringstream words(p->version());
            std::string w;
            while (words >> w) run.peer_versions[w.substr(0, w.find('='))] = w.substr(w.find('=') + 1);
        } else if (p->name() != "vrek") {
            run.peer_versions[p->name()] = p->version();
        }
    return peers;
}

// Every peer's entries for the case, set up once per placement, each
// placement in a child process of its own (this program again, fresh): the
// children's samples are taken in turn from here, as those of one process.
std::vector<Entry> set_up_placements(const Case& c, const Options& o, std::vector<Skip>& skipped) {
    std::string peers;
    for (const std::string& p : o.peers) peers += (peers.empty() ? "" : ",") + p;
    std::vector<std::vector<Entry>> sets;
    for (int k = 0; k < o.placements; ++k) {
        auto ch = spawn_program({"/proc/self/exe", "--serve-entries", c.name, "--placement", std::to_string(k),
                                 "--suite", o.suite, "--howmany", std::to_string(o.howmany), "--peers",
                                 peers.empty() ? "none" : peers, "--python", o.python});
        std::vector<Entry> entries;
        for (std::string line = ch->read_line(); line != "ready"; line = ch->read_line()) {
            std::istringstream words(line);
            std::string kind, id;
            words >> kind;
            if (kind == "skip") {
                Skip s;
                words >> s.library >> std::ws;
                std::getline(words, s.reason);
                if (k == 0) skipped.push_back(s);
                continue;
            }
            Entry e;
            words >> id >> e.library >> e.variant >> e.threads >> e.transforms_per_call >> e.plan_seconds;
            if (kind != "entry" || !words) throw std::runtime_error("placement child for " + c.name + ": " + line);
            if (e.variant == "-") e.variant.clear();
            e.timed = std::make_unique<RemoteTimed>(ch, id);
            entries.push_back(std::move(e));
        }
        sets.push_back(std::move(entries));
    }
    return merge_placements(std::move(sets));
}

// The child side of set_up_placements: the case's entries at one
// placement, described one a line, then served on standard input and output.
int serve_entries(const Options& o) {
    std::vector<Case> all;
    suite_cases(o.suite, o.howmany, all);
    for (const Case& c : all) {
        if (c.name != o.serve_entries) continue;
        RunInfo unused;
        std::vector<std::unique_ptr<Peer>> peers = make_peers(o, unused);
        begin_placement(o.placement);
        std::vector<Entry> entries;
        std::vector<Skip> skipped;
        for (auto& p : peers) p->add(c, entries, skipped);
        std::vector<Timed*> loops;
        for (const Skip& s : skipped) write_line_fd(1, "skip " + s.library + " " + s.reason);
        for (const Entry& e : entries) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " %d %d %.6e", e.threads, e.transforms_per_call, e.plan_seconds);
            write_line_fd(1, "entry " + std::to_string(loops.size()) + " " + e.library + " " +
                                 (e.variant.empty() ? "-" : e.variant) + buf);
            loops.push_back(e.timed.get());
        }
        write_line_fd(1, "ready");
        serve_timed(loops, 0, 1);
        return 0;
    }
    write_line_fd(1, "no case " + o.serve_entries);
    return 1;
}

// Children per thread count, one per placement (this program again, fresh:
// no thread or library state carried over), each with its own plan made
// after vrek_set_threads; a count's samples go round its children, and the
// counts are timed interleaved like peers, the calling thread of every
// count's placement p on the same CPU.  Where the other threads of one
// process land on the machine's cores, and so which caches they share,
// varies from process to process: the median over several gives a steadier
// speed-up than any one.  Then each count's peak memory, the largest of its
// children's.
void run_threads_case(const Case& c, const Options& o, const Protocol& p, CaseResult& r) {
    std::vector<std::vector<std::shared_ptr<Channel>>> children;
    for (int k : o.threads) {
        std::vector<std::shared_ptr<Channel>> mine;
        std::vector<std::unique_ptr<Timed>> parts;
        std::vector<double> plan;
        for (int place = 0; place < p.placements; ++place) {
            auto ch = spawn_program({"/proc/self/exe", "--serve", c.name, "--suite", o.suite, "--howmany",
                                     std::to_string(o.howmany), "--threads", std::to_string(k), "--thread-plans",
                                     o.thread_plans_measure ? "measure" : "estimate", "--placement",
                                     std::to_string(place)});
            const std::string ready = ch->read_line();
            if (ready.rfind("ready ", 0) != 0) throw std::runtime_error("thread child for " + c.name + ": " + ready);
            plan.push_back(std::strtod(ready.c_str() + 6, nullptr));
            parts.push_back(std::make_unique<RemoteTimed>(ch, "0"));
            mine.push_back(ch);
        }
        std::sort(plan.begin(), plan.end());
        Entry e;
        e.library = "vrek";
        e.variant = o.thread_plans_measure ? "measure" : "estimate";
        e.threads = k;
        e.transforms_per_call = c.howmany;
        e.plan_seconds = plan[plan.size() / 2];
        e.timed = parts.size() == 1 ? std::move(parts[0]) : std::make_unique<Rotation>(std::move(parts));
        r.entries.push_back(std::move(e));
        children.push_back(std::move(mine));
    }
    measure_interleaved(r.entries, p);
    for (size_t k = 0; k < children.size(); ++k)
        for (const auto& ch : children[k]) {
            long long peak = 0;
            long rss = 0;
            std::istringstream stats(ch->ask("stats"));
            stats >> peak >> rss;
            r.entries[k].peak_bytes = std::max<long long>(r.entries[k].peak_bytes, peak);
            r.entries[k].maxrss_kb = std::max(r.entries[k].maxrss_kb, rss);
        }
    finish_entries(r.entries);
}

// The child side of run_threads_case: standard input and output are the
// channel.
int serve_child(const Options& o) {
    std::vector<Case> all;
    suite_cases(o.suite, o.howmany, all);
    for (const Case& c : all) {
        if (c.name != o.serve_case) continue;
        vrek_set_threads(o.threads.at(0));
        begin_placement(o.placement);
        double plan_seconds = 0;
        VrekTimings t = make_vrek_timings(c, o.thread_plans_measure, 1, &plan_seconds);
        // The calling thread runs on the placement's own CPU whatever the
        // count, so that a count's speed-up compares the same core's work:
        // the cores of a shared machine differ in speed by up to a third,
        // which one thread's small transforms show in full.  The warm-up
        // starts the plan's workers first, on the whole affinity.
        t[0]->warm_up();
        pin_calling_thread(o.placement);
        char buf[64];
        std::snprintf(buf, sizeof buf, "ready %.6e", plan_seconds);
        write_line_fd(1, buf);
        serve_timed({t[0].get()}, 0, 1);
        return 0;
    }
    write_line_fd(1, "no case " + o.serve_case);
    return 1;
}

int run(const Options& o) {
    if (!o.serve_case.empty()) return serve_child(o);
    if (!o.serve_entries.empty()) return serve_entries(o);
    const bool quick = o.suite == "quick";
    Protocol protocol;
    protocol.min_sample_seconds = o.min_time > 0 ? o.min_time : quick ? 0.01 : 0.02;
    protocol.placements = o.placements;
    protocol.samples = o.samples > 0 ? o.samples : (quick ? 2 : 3) * protocol.placements;
    // Every placement takes as many samples.
    protocol.samples = (protocol.samples + protocol.placements - 1) / protocol.placements * protocol.placements;

    const std::vector<Case> cases = selected_cases(o);
    if (o.list_only) {
        for (const Case& c : cases) std::printf("%-14s %-14s %s\n", c.name.c_str(), c.klass.c_str(), c.shape().c_str());
        return 0;
    }
    if (cases.empty()) {
        std::fprintf(stderr, "no case of suite '%s' matches the filter\n", o.suite.c_str());
        return 1;
    }
    std::filesystem::create_directories(o.out_dir);

    RunInfo run;
    run.suite = o.suite;
    run.label = o.label;
    run.date = utc_now();
    run.cpu = cpu_model();
    run.affinity = affinity_text();
    run.vrek_version = vrek_version;
    run.protocol = protocol;

    std::vector<std::unique_ptr<Peer>> peers = make_peers(o, run);

    const double peak_seconds = quick ? 0.2 : 1.0;
    const Peak start = measure_fma_peak(peak_seconds);
    run.peak_start = start.gflops;
    run.peak_method = start.method;
    if (o.suite == "threads") run.core_pairs_start = describe(measure_core_pairs());

    const double t0 = seconds_now();
    std::vector<CaseResult> results;
    Progress progress(cases.size());
    for (const Case& c : cases) {
        progress.start_case(c.name);
        CaseResult r;
        r.c = c;
        if (o.suite == "threads") {
            run_threads_case(c, o, protocol, r);
        } else {
            r.entries = set_up_placements(c, o, r.skipped);
            measure_interleaved(r.entries, protocol);
            finish_entries(r.entries);
        }
        results.push_back(std::move(r));
    }
    progress.finish();
    run.elapsed_seconds = seconds_now() - t0;
    run.peak_end = measure_fma_peak(peak_seconds).gflops;
    run.peak_gflops = std::max(run.peak_start, run.peak_end);  // noise only ever lowers it
    if (o.suite == "threads") run.core_pairs_end = describe(measure_core_pairs());

    const std::string dir = o.out_dir;
    write_csv(dir + "/results.csv", run, results);
    write_json(dir + "/results.json", run, results);
    write_markdown(dir + "/report.md", run, results);
    const std::string plot_note = write_plots(dir, run, results, o.plots);
    if (!plot_note.empty()) std::fprintf(stderr, "%s\n", plot_note.c_str());
    std::fprintf(stderr, "wrote %s/{results.csv,results.json,report.md,plot-*}\n", dir.c_str());
    return 0;
}

}  // namespace

}  // namespace report

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);  // a peer process that dies shows as a failed read instead
    report::Options o;
    bool help = false;
    if (!report::parse_options(argc, argv, o, help)) {
        report::print_usage(argv[0]);
        return 1;
    }
    if (help) {
        report::print_usage(argv[0]);
        return 0;
    }
    try {
        return report::run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vrek_report: %s\n", e.what());
        return 2;
    }
}
