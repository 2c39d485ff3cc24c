// The machine-readable outputs: one CSV row per timed entry, and a JSON
// document with the run's facts, every entry and every skipped peer.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "results.h"

namespace report {

namespace {

// Opens path for writing, replacing what the file held. The stream moves out to the caller, whose
// scope closes it; a path that cannot be opened throws before any output is built.
std::ofstream open_out(const std::string& path) {
    std::ofstream f(path);
    if (!f) throw std::runtime_error("cannot write " + path);
    return f;
}

// The default keeps six significant digits and drops trailing zeros: 0.02 gives 0.02, 1234567
// gives 1.23457e+06. snprintf bounds the write, so a text past 63 characters is cut instead of
// overrunning buf.
std::string num(double v, const char* fmt = "%.6g") {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The result includes the surrounding quotes, so callers add none. An empty s gives a pair of
// quotes, still a valid JSON value.
std::string json_string(const std::string& s) {
    std::string o = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') {
            o += '\\';
            o += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            o += num(static_cast<unsigned char>(ch), "\\u%04x");
        } else {
            // Bytes from 0x80 up land here as well, because the test above compares them as
            // unsigned; as a signed char they would be negative and count as below 0x20. UTF-8
            // text therefore passes through unchanged.
            o += ch;
        }
    }
    return o + "\"";
}

// Lengths 8 and 16 give [8,16]; a case without dims gives [].
std::string json_dims(const Case& c) {
    std::string s = "[";
    for (size_t k = 0; k < c.dims.size(); ++k) {
        if (k) s += ',';
        s.append(std::to_string(c.dims[k]));
    }
    return s + "]";
}

// Keys come out in the map's sorted order, so two runs with the same peers list them alike. An
// empty map gives {}.
std::string json_map(const std::map<std::string, std::string>& m) {
    std::string s = "{";
    bool first = true;
    for (const auto& [k, v] : m) {
        s += (first ? "" : ", ") + json_string(k) + ": " + json_string(v);
        first = false;
    }
    return s + "}";
}

}  // namespace

// Writes one row per entry, so a case in which every peer was skipped leaves no trace here; the
// skips are only in the JSON.
void write_csv(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results) {
    std::ofstream f = open_out(path);
    // The 20 names stand in the order in which the row below streams its values. A column added or
    // moved here has to change at the same place there, since nothing else ties the two together.
    f << "suite,case,class,input,shape,howmany,library,variant,threads,transforms_per_call,reps,samples,"
         "median_s,min_s,gflops,percent_peak,plan_s,check_error,peak_bytes,maxrss_kb\n";
    for (const CaseResult& r : results)
        for (const Entry& e : r.entries) {
            const double g = gflops(r.c, e);
            // The last four columns use -1 for "not known". Such a value becomes an empty cell,
            // with its comma kept so that later columns do not shift; 0 is a real figure and is
            // written.
            f << run.suite << ',' << r.c.name << ',' << r.c.klass << ',' << (r.c.real ? "real" : "complex") << ','
              << r.c.shape() << ',' << r.c.howmany << ',' << e.library << ',' << e.variant << ',' << e.threads << ','
              << e.transforms_per_call << ',' << e.reps << ',' << e.per_call.size() << ',' << num(e.median, "%.6e")
              << ',' << num(e.min, "%.6e") << ',' << num(g, "%.4f") << ',' << num(percent_of_peak(run, g), "%.2f")
              << ',' << (e.plan_seconds >= 0 ? num(e.plan_seconds, "%.6e") : "") << ','
              << (e.check_error >= 0 ? num(e.check_error, "%.3e") : "") << ','
              << (e.peak_bytes >= 0 ? std::to_string(e.peak_bytes) : "") << ','
              << (e.maxrss_kb >= 0 ? std::to_string(e.maxrss_kb) : "") << '\n';
        }
}

// Builds the document by hand in one pass. Each list element writes the separator before itself
// unless it is the first, so that no trailing comma, which JSON forbids, is left behind.
void write_json(const std::string& path, const RunInfo& run, const std::vector<CaseResult>& results) {
    std::ofstream f = open_out(path);
    // The texts for "statistic" and "speed" are fixed literals that describe what
    // measure_interleaved and gflops compute; a change of method there has to be repeated here.
    f << "{\n  \"suite\": " << json_string(run.suite) << ",\n  \"label\": " << json_string(run.label)
      << ",\n  \"date\": " << json_string(run.date) << ",\n  \"cpu\": " << json_string(run.cpu)
      << ",\n  \"affinity\": " << json_string(run.affinity) << ",\n  \"vrek_version\": "
      << json_string(run.vrek_version) << ",\n  \"fma_peak\": {\"gflops\": " << num(run.peak_gflops)
      << ", \"at_start\": " << num(run.peak_start) << ", \"at_end\": " << num(run.peak_end)
      << ", \"method\": " << json_string(run.peak_method) << "},\n  \"core_pairs\": {\"at_start\": "
      << json_string(run.core_pairs_start) << ", \"at_end\": " << json_string(run.core_pairs_end)
      << "},\n  \"protocol\": {\"statistic\": \"median over placements of the fastest sample of each\", "
      << "\"samples\": " << run.protocol.samples << ", \"placements\": " << run.protocol.placements
      << ", \"min_sample_seconds\": " << num(run.protocol.min_sample_seconds)
      << ", \"speed\": \"5 N log2 N (half for real input) per transform / median time, GFLOP/s\"},\n"
      << "  \"peers\": " << json_map(run.peer_versions) << ",\n  \"peers_missing\": " << json_map(run.peers_missing)
      << ",\n  \"elapsed_seconds\": " << num(run.elapsed_seconds) << ",\n  \"cases\": [";
    for (size_t i = 0; i < results.size(); ++i) {
        const CaseResult& r = results[i];
        f << (i ? "," : "") << "\n    {\"name\": " << json_string(r.c.name) << ", \"class\": " << json_string(r.c.klass)
          << ", \"input\": \"" << (r.c.real ? "real" : "complex") << "\", \"dims\": " << json_dims(r.c)
          << ", \"howmany\": " << r.c.howmany << ",\n     \"entries\": [";
        for (size_t k = 0; k < r.entries.size(); ++k) {
            const Entry& e = r.entries[k];
            const double g = gflops(r.c, e);
            f << (k ? "," : "") << "\n       {\"library\": " << json_string(e.library)
              << ", \"variant\": " << json_string(e.variant) << ", \"threads\": " << e.threads
              << ", \"transforms_per_call\": " << e.transforms_per_call << ", \"reps\": " << e.reps
              << ", \"median_s\": " << num(e.median, "%.6e") << ", \"min_s\": " << num(e.min, "%.6e")
              << ", \"gflops\": " << num(g, "%.4f") << ", \"percent_peak\": " << num(percent_of_peak(run, g), "%.2f");
            // Optional figures lose their whole key when unknown, where the CSV leaves an empty
            // cell, so readers must test for the key.
            if (e.plan_seconds >= 0) f << ", \"plan_s\": " << num(e.plan_seconds, "%.6e");
            if (e.check_error >= 0) f << ", \"check_error\": " << num(e.check_error, "%.3e");
            if (e.peak_bytes >= 0) f << ", \"peak_bytes\": " << e.peak_bytes;
            if (e.maxrss_kb >= 0) f << ", \"maxrss_kb\": " << e.maxrss_kb;
            // Samples keep the order in which they were taken, so sample s belongs to placement s
            // mod placements. With 9 samples over 3 placements, numbers 0, 3 and 6 share the first
            // one, and a reader can recompute the median from this list.
            f << ", \"samples_s\": [";
            for (size_t s = 0; s < e.per_call.size(); ++s) f << (s ? ", " : "") << num(e.per_call[s], "%.6e");
            f << "]}";
        }
        // Written even when nothing was skipped, as an empty array, so this key is present in
        // every case.
        f << "],\n     \"skipped\": [";
        for (size_t k = 0; k < r.skipped.size(); ++k)
            f << (k ? ", " : "") << "{\"library\": " << json_string(r.skipped[k].library)
              << ", \"reason\": " << json_string(r.skipped[k].reason) << "}";
        f << "]}";
    }
    f << "\n  ]\n}\n";
}

}  // namespace report
