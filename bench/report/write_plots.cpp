// Plots of speed against size, one line per library and one plot per class
// of case, as gnuplot data and a gnuplot script (PNG and SVG); the threads
// suite plots speed-up against thread count, one line per case.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "results.h"

namespace report {

namespace {

// Turns benchmark results into blank-separated data files and a gnuplot script that draws each of
// them as PNG and as SVG. write_plots opens the script and writes the common settings, then
// speed_plots or thread_plot writes the data and appends its plot commands through emit_plot. A
// Line ties data and script together: column is both the header word in the data file and the name
// the script looks up, so it must hold no blanks, while title is just the legend text. gnuplot
// runs last, once the script is closed.
struct Line {
    std::string column, title;
};

// Also the filter for speed_plots: a class without an entry here gets neither a data file nor a
// plot.
const std::map<std::string, std::string>& class_titles() {
    static const std::map<std::string, std::string> t = {
        {"complex-pow2", "complex 1-D, powers of two"}, {"real-pow2", "real 1-D, powers of two"},
        {"complex-mixed", "complex 1-D, mixed sizes"}, {"complex-prime", "complex 1-D, primes"}, {"real-mixed", "real 1-D, mixed sizes"},
        {"nd", "multi-dimensional"}, {"batch", "batches of contiguous transforms, per transform"}};
    return t;
}

std::string cell(double v) {
    // Zero or less stands for "no measurement". The script declares '?' as its missing-data mark,
    // so such a cell does not become a point at 0.
    if (v <= 0) return "?";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

std::ofstream open_out(const std::string& path) {
    std::ofstream f(path);
    if (!f) throw std::runtime_error("cannot write " + path);
    return f;
}

// data and base are names relative to the folder gnuplot runs in. xtic is pasted straight after
// the y expression, so it must be empty or start with a colon.
void emit_plot(std::ostream& gp, const std::string& base, const std::string& title, const std::string& data,
               const std::vector<Line>& lines, const std::string& using_x, const std::string& xtic, const std::string& xlabel,
               const std::string& ylabel, bool logx) {
    for (const char* term : {"png", "svg"}) {
        if (std::string(term) == "png")
            gp << "set terminal pngcairo size 900,560 font 'sans,10'\n";
        else
            gp << "set terminal svg size 900,560 dynamic font 'sans,10'\n";
        gp << "set output '" << base << "." << term << "'\n";
        gp << "set title \"" << title << "\"\nset xlabel \"" << xlabel << "\"\nset ylabel \"" << ylabel << "\"\n";
        // Both cases are written out because gnuplot settings carry over from one plot to the next
        // within a script.
        gp << (logx ? "set logscale x 2\n" : "unset logscale x\n");
        gp << "plot ";
        // With using_x "2", column "vrek" and xtic ":xtic(1)" an item reads using
        // 2:(column("vrek")):xtic(1). The backslash keeps the items on several lines one plot
        // command.
        for (size_t k = 0; k < lines.size(); ++k)
            gp << (k ? ", \\\n     " : "") << "'" << data << "' using " << using_x << ":(column(\"" << lines[k].column
               << "\"))" << xtic << " with linespoints title \"" << lines[k].title << "\"";
        gp << "\nunset output\n";
    }
}

void speed_plots(std::ostream& gp, const std::string& dir, const RunInfo& run, const std::vector<CaseResult>& results) {
    // Holds pointers into results, which must therefore stay unchanged while the plots are
    // written.
    std::map<std::string, std::vector<const CaseResult*>> by_class;
    for (const CaseResult& r : results) by_class[r.c.klass].push_back(&r);
    char peak[96];
    std::snprintf(peak, sizeof peak, "GFLOP/s, 5 N log2 N / t (FMA peak %.1f)", run.peak_gflops);
    for (auto& [klass, cases] : by_class) {
        const auto title = class_titles().find(klass);
        if (title == class_titles().end() || cases.size() < 2) continue;  // a line needs two points
        // gnuplot joins points in file order, so rows must ascend in size. The stable sort keeps
        // cases of equal size in their order in results.
        std::stable_sort(cases.begin(), cases.end(),
                         [](const CaseResult* a, const CaseResult* b) { return a->c.points() < b->c.points(); });
        std::vector<Line> lines = {{"vrek", "vrek"}};
        if (klass == "batch") lines.push_back({"vrek_single", "vrek, single calls"});
        // A peer gets a column if at least one case of the class has an entry for it; its other
        // cells become '?'.
        for (const std::string& p : peer_order())
            if (std::any_of(cases.begin(), cases.end(), [&](const CaseResult* r) { return library_entry(*r, p); }))
                lines.push_back({p, p});
        const std::string data = "plot-" + klass + ".dat";
        std::ofstream d = open_out(dir + "/" + data);
        d << "shape points";
        for (const Line& l : lines) d << ' ' << l.column;
        d << '\n';
        for (const CaseResult* r : cases) {
            d << r->c.shape() << ' ' << r->c.points();
            for (const Line& l : lines) {
                const Entry* e = l.column == "vrek"          ? vrek_best(*r)
                                 : l.column == "vrek_single" ? vrek_best(*r, true)
                                                             : library_entry(*r, l.column);
                d << ' ' << cell(e ? gflops(r->c, *e) : 0);
            }
            d << '\n';
        }
        // Different shapes can have the same number of points, so the ticks take their labels from
        // column 1. This relies on shape() giving a single word.
        const std::string xtic = klass == "nd" ? ":xtic(1)" : "";
        const std::string xlabel = klass == "nd" ? "shape (N = points)" : klass == "batch" ? "n of each transform" : "n";
        emit_plot(gp, "plot-" + klass, title->second, data, lines, "2", xtic, xlabel, peak, true);
    }
}

void thread_plot(std::ostream& gp, const std::string& dir, const std::vector<CaseResult>& results) {
    std::set<int> counts;
    std::vector<const CaseResult*> rows;
    for (const CaseResult& r : results) {
        for (const Entry& e : r.entries) counts.insert(e.threads);
        // The whole batch counts: 4096 points with howmany 256 make exactly 2^20 and are kept.
        if (r.c.points() * r.c.howmany >= (1 << 20)) rows.push_back(&r);  // where threads are meant to pay
    }
    if (rows.empty()) return;
    std::vector<Line> lines;
    std::ofstream d = open_out(dir + "/plot-threads.dat");
    d << "threads";
    for (size_t k = 0; k < rows.size(); ++k) {
        // Case names serve only as legend titles; the generated case0, case1 and so on are the
        // column words.
        lines.push_back({"case" + std::to_string(k), rows[k]->c.name});
        d << ' ' << lines.back().column;
    }
    d << '\n';
    for (int t : counts) {
        d << t;
        for (const CaseResult* r : rows) {
            const Entry* one = vrek_best(*r, false, 1);
            const Entry* e = vrek_best(*r, false, t);
            // Medians of 8 with one thread and 2 with t threads give 4.0000. If either entry is
            // missing, the cell is '?'.
            d << ' ' << cell(one && e && e->median > 0 ? one->median / e->median : 0);
        }
        d << '\n';
    }
    emit_plot(gp, "plot-threads", "speed-up against 1 thread, same plan", "plot-threads.dat", lines, "1", "", "threads",
              "time with 1 thread / time with k threads", false);
}

}  // namespace

// Returns an empty string on success, otherwise a note on why there are no images. A file that
// cannot be opened throws instead.
std::string write_plots(const std::string& dir, const RunInfo& run, const std::vector<CaseResult>& results,
                        bool run_gnuplot) {
    {
        // The enclosing block closes the script, and so flushes it, before gnuplot reads it.
        std::ofstream gp = open_out(dir + "/plots.gp");
        gp << "# Written by vrek_report; run with gnuplot in this folder.\n"
              "set datafile missing '?'\nset datafile columnheaders\nset key outside right top\nset grid\nset pointsize 0.8\n";
        if (run.suite == "threads")
            thread_plot(gp, dir, results);
        else
            speed_plots(gp, dir, run, results);
    }
    if (!run_gnuplot) return "plots: gnuplot not run (--no-plots)";
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) return "plots: gnuplot not found, data and script written";
    const std::string cmd = "cd '" + dir + "' && gnuplot plots.gp 2>plots.log";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code: an exit code of 1 arrives as 256.
    if (status != 0) return "plots: gnuplot failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "";
}

}  // namespace report
