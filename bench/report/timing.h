// The timing protocol shared by every library: warm up, find a repetition
// count whose sample lasts at least the minimum time, then take samples of
// all the case's entries in turn, so that drift of the machine hits every
// library alike.  A sample is the time of one call (or one batch call).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace report {

// Something that can be timed: run(reps) performs reps calls and returns
// the seconds they took, measured around the loop itself.
class Timed {
public:
    virtual ~Timed() = default;
    virtual double run(long reps) = 0;
    // The first call: touches the arrays, lazy set-up inside the peer.
    virtual void warm_up() { run(1); }
    // One untimed call where the next run() will run, so that a sample
    // does not pay for the caches the entry sampled before it left.
    virtual void prime() { run(1); }
    // The next run() goes to the first placement (placements.h).
    virtual void restart() {}
    // Transforms a tone and returns the largest error against its exact
    // spectrum (check.h), or -1 where there is no check.  Clobbers the data.
    virtual double check() { return -1; }
};

struct Protocol {
    double min_sample_seconds = 0.02;
    int samples = 9;     // per entry, in turn over its placements
    int placements = 3;  // set-ups of each entry (placements.h)
};

// One library (or one variant of vrek) on one case.
struct Entry {
    std::string library;  // vrek, gsl, eigen, numpy, scipy
    std::string variant;  // measure, estimate, measure-single, estimate-single, ... or empty
    int threads = 1;
    int transforms_per_call = 1;  // a batch call does howmany
    std::unique_ptr<Timed> timed;
    double plan_seconds = -1;  // planning time where the library plans
    long reps = 0;
    std::vector<double> per_call;  // seconds per call, one per sample; sample s ran placement s mod placements
    // The figure: the median over the placements of each one's fastest
    // sample (noise only ever adds time; placements differ both ways).
    double median = 0, min = 0;
    double check_error = -1;    // tone check (check.h); -1: not checked
    long long peak_bytes = -1;  // library allocator peak, where known
    long maxrss_kb = -1;
};

// Warms up and finds entry.reps.
void calibrate(Entry& e, const Protocol& p);

// Calibrates every entry, then takes p.samples rounds, each round one
// sample of every entry in turn (backwards in odd rounds; placements in
// turn; each sample after one untimed call), and fills median and min.
void measure_interleaved(std::vector<Entry>& entries, const Protocol& p);

double seconds_now();

}  // namespace report
