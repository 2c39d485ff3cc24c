// The benchmark's cases: what is transformed, how its speed is counted, and
// the named suites that list them.
#pragma once

#include <string>
#include <vector>

namespace report {

struct Case {
    std::string name;   // short id used by --filter, e.g. c1024, r64x64, c256#64
    std::string klass;  // plot class: complex-pow2, -mixed, -prime, real-pow2, -mixed, nd, batch, threads
    bool real = false;  // real input (real-to-complex), else complex
    std::vector<int> dims;
    int howmany = 1;  // > 1: a batch of contiguous transforms, idist = n, out of place
    bool plot_only = false;  // fills the plots in; listed apart from the suite's named cases

    long long points() const;  // elements of one transform
    // The conventional flop count of the whole call: 5 N log2 N per
    // transform, half that for real input.
    double nominal_flops() const;
    std::string shape() const;  // 1024, 64x64, ...
    bool batch() const { return howmany > 1; }
    int largest_prime_factor() const;
};

// full, quick, threads or planner (the full list, timed for vrek alone).
// Returns false for an unknown suite name.
bool suite_cases(const std::string& suite, int batch_howmany, std::vector<Case>& out);

const std::vector<std::string>& suite_names();

}  // namespace report
