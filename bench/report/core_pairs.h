// How far apart the cores of a threaded run are: the time for a cache line
// to go from one CPU to another and back, for every pair of the CPUs the
// run may use.  Cores that share a last-level cache hand a line over in
// tens of nanoseconds, others in a few hundred; virtual CPUs may lie on
// either without telling, and move.  A threaded transform's speed-up
// depends on which pairs its threads land on, so the report says what the
// pairs were when it ran.
#pragma once

#include <string>

namespace report {

struct CorePairs {
    int cpus = 0, pairs = 0;
    double fastest_ns = 0, median_ns = 0, slowest_ns = 0;
    int near_pairs = 0;  // pairs under twice the fastest
};

// Measures the CPUs of this process's affinity, up to 16 of them; none
// (cpus < 2) where there are fewer than two.
CorePairs measure_core_pairs();

// One line for the report, e.g. "28 pairs of 8 CPUs: ...".
std::string describe(const CorePairs& c);

}  // namespace report
