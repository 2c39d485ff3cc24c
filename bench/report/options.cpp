/*
 * Turns the command line into an Options value in one pass over argv, and holds the help text.
 * Switches without a value are matched first; for other arguments the next one is consumed as the
 * value before the name is looked up. Most numeric options test their range in the branch
 * condition, so a bad value falls through to the same final error as an unknown name. Settings are
 * written to o as they are met: a repeated option overwrites the earlier one, and a failed parse
 * leaves o partly changed.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cases.h"

namespace report {

namespace {

// Empty pieces are dropped, so "1,,2," gives 1 and 2, and an empty string or one of separators
// only gives an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// strtod stops at the first character it cannot use, so the string counts as a number only when
// end lands on the terminator: "12" passes, "12x" does not. The empty string needs its own test,
// because there end is on the terminator too. v is written even when the result is false.
bool to_number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

}  // namespace

// The literals join into one format string whose single %s takes program; a percent sign added to
// the text must be doubled.
void print_usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [options]\n"
                 "  --suite NAME        full (default), quick, threads or planner\n"
                 "  --filter F[,F]      only cases whose name contains one F; ^ and $ anchor (^c1024$, r64, c64x64, c256#64)\n"
                 "  --out DIR           output folder (default build-bench/report)\n"
                 "  --min-time S        seconds per sample (default 0.02; quick 0.01)\n"
                 "  --samples K         samples per entry (default 3 per placement; quick 2),\n"
                 "                      rounded up to a multiple of the placements\n"
                 "  --placements K      set-ups of each entry, each in a process of its own with its own arrays\n"
                 "                      at their own offsets and its own plan; the samples go round them\n"
                 "                      (default 3)\n"
                 "  --howmany N         transforms per batch case (default 64)\n"
                 "  --threads LIST      thread counts of the threads suite (default 1,2,4,8,14)\n"
                 "  --thread-plans M    estimate (default) or measure plans in the threads suite\n"
                 "  --peers LIST        peers to compare, of gsl,eigen,numpy,scipy (default all; 'none')\n"
                 "  --python PATH       interpreter for numpy/scipy (default /usr/bin/python3)\n"
                 "  --no-plots          skip gnuplot\n"
                 "  --label TEXT        recorded in the outputs, e.g. the commit measured\n"
                 "  --list              print the selected cases and exit\n"
                 "How figures are taken: every entry (a library, or a vrek plan, on a case) is set up once\n"
                 "per placement, each placement a child process of its own (fresh memory) with its own\n"
                 "arrays at their own page offsets and its own plan.  After a warm-up and a calibration of\n"
                 "the calls per sample, the case's entries take their samples in turn, each entry's samples\n"
                 "going round its placements.  An entry's time is the median over its placements of each\n"
                 "placement's fastest sample: noise only ever adds time, and where the arrays lie moves it\n"
                 "either way.  MEASURE / ESTIMATE is the median over the rounds of the ratio of the two\n"
                 "plans' samples of the same round.\n",
                 program);
}

bool parse_options(int argc, char** argv, Options& o, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i by reference, so the loop resumes after the value. The next argument is taken
        // whatever it looks like: "--out --list" sets the folder to "--list".
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        double d = 0;
        if (a == "--help" || a == "-h") {
            // Arguments after this one are not read, while settings made before it stay in o.
            help = true;
            return true;
        } else if (a == "--no-plots") {
            o.plots = false;
        } else if (a == "--list") {
            o.list_only = true;
        } else if (!value(v)) {
            // value has already printed the message; on success the branches below find the text
            // in v.
            return false;
        } else if (a == "--suite") {
            o.suite = v;
            bool known = false;
            for (const std::string& s : suite_names()) known = known || s == v;
            if (!known) {
                std::fprintf(stderr, "unknown suite '%s'\n", v.c_str());
                return false;
            }
        } else if (a == "--filter") {
            o.filters = split(v, ',');
        } else if (a == "--out") {
            o.out_dir = v;
        } else if (a == "--min-time" && to_number(v, d) && d > 0 && d < 60) {
            o.min_time = d;
        } else if (a == "--samples" && to_number(v, d) && d >= 1 && d <= 1000 && d == int(d)) {
            // The bounds are tested before int(d), which keeps the conversion within int; d ==
            // int(d) then refuses fractions such as 2.5.
            o.samples = static_cast<int>(d);
        } else if (a == "--placements" && to_number(v, d) && d >= 1 && d <= 16 && d == int(d)) {
            o.placements = static_cast<int>(d);
        } else if (a == "--howmany" && to_number(v, d) && d >= 2 && d <= 1e6 && d == int(d)) {
            o.howmany = static_cast<int>(d);
        } else if (a == "--threads") {
            // The list replaces the default counts rather than adding to them.
            o.threads.clear();
            for (const std::string& t : split(v, ',')) {
                if (!to_number(t, d) || d < 1 || d > 1024 || d != int(d)) {
                    std::fprintf(stderr, "bad thread count '%s'\n", t.c_str());
                    return false;
                }
                o.threads.push_back(static_cast<int>(d));
            }
            if (o.threads.empty()) return false;
        } else if (a == "--thread-plans" && (v == "estimate" || v == "measure")) {
            o.thread_plans_measure = v == "measure";
        } else if (a == "--peers") {
            o.peers = v == "none" ? std::vector<std::string>{} : split(v, ',');
            for (const std::string& p : o.peers)
                if (p != "gsl" && p != "eigen" && p != "numpy" && p != "scipy") {
                    std::fprintf(stderr, "unknown peer '%s'\n", p.c_str());
                    return false;
                }
        } else if (a == "--python") {
            o.python = v;
        } else if (a == "--label") {
            o.label = v;
        } else if (a == "--serve") {
            o.serve_case = v;
        } else if (a == "--serve-entries") {
            o.serve_entries = v;
        } else if (a == "--placement" && to_number(v, d) && d >= 0 && d < 16 && d == int(d)) {
            // Counted from 0, so 15 is the last, in step with the limit of 16 on --placements.
            o.placement = static_cast<int>(d);
        } else {
            // Also reached by a known option whose value failed its test, such as --samples 0, so
            // both are printed.
            std::fprintf(stderr, "bad option or value: %s %s\n", a.c_str(), v.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace report
