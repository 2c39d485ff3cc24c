// Command-line settings of the report program.
#pragma once

#include <string>
#include <vector>

namespace report {

struct Options {
    std::string suite = "full";
    std::vector<std::string> filters;  // a case runs when one is in its name (^ and $ anchor)
    std::string out_dir = "build-bench/report";
    double min_time = -1;  // seconds per sample; -1: the suite's default
    int samples = -1;
    int placements = 3;
    int howmany = 64;
    std::vector<int> threads = {1, 2, 4, 8, 14};
    bool thread_plans_measure = false;
    std::vector<std::string> peers = {"gsl", "eigen", "numpy", "scipy"};
    std::string python = "/usr/bin/python3";
    bool plots = true;
    bool list_only = false;
    std::string label;       // e.g. the commit measured
    std::string serve_case;  // internal: serve this case's vrek loop on stdin/stdout (threads suite child)
    std::string serve_entries;  // internal: serve this case's entries at one placement (placement child)
    int placement = 0;
};

// Parses argv; on a usage error prints the message and usage on stderr and
// returns false (exit status 1), on --help prints usage and sets help.
bool parse_options(int argc, char** argv, Options& o, bool& help);
void print_usage(const char* program);

}  // namespace report
