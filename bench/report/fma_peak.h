// The core's double-precision peak, measured: a loop of independent fused
// multiply-adds long enough to hide their latency.
#pragma once

#include <string>

namespace report {

struct Peak {
    double gflops = 0;
    std::string method;  // e.g. "AVX2 FMA, 12 accumulators"
};

Peak measure_fma_peak(double seconds);

}  // namespace report
