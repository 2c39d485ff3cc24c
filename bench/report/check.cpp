/*
 * Fills a case's input with a wave of known frequency and measures how far the resulting spectrum
 * is from the one peak it should have. tone_input and peak_index must agree on kToneFrequency and
 * on row-major order, last dimension fastest. tone_error reads values through a SpectrumReader, so
 * one comparison serves different output layouts.
 */
#include "check.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

long long peak_index(const Case& c) {
    if (c.real) return kToneFrequency % c.dims.back();
    long long k = 0;
    // For 64x64 the peak is at 3 * 64 + 3 = 195.
    for (int d : c.dims) k = k * d + kToneFrequency % d;
    return k;
}

}  // namespace

void tone_input(const Case& c, double* in) {
    const long long n = c.points();
    const int rank = static_cast<int>(c.dims.size());
    std::vector<int> j(rank, 0);
    for (long long e = 0; e < n; ++e) {
        // Phase in turns, reduced exactly with integer arithmetic.
        double turns = 0;
        if (c.real) {
            turns = static_cast<double>((kToneFrequency * static_cast<long long>(j.back())) % c.dims.back()) /
                    c.dims.back();
        } else {
            for (int d = 0; d < rank; ++d)
                turns += static_cast<double>((kToneFrequency * static_cast<long long>(j[d])) % c.dims[d]) / c.dims[d];
        }
        const double angle = 2 * M_PI * turns;
        for (int t = 0; t < c.howmany; ++t) {
            if (c.real) {
                in[t * n + e] = std::cos(angle);
            } else {
                in[2 * (t * n + e)] = std::cos(angle);
                in[2 * (t * n + e) + 1] = std::sin(angle);
            }
        }
        // Steps j like an odometer: an index that reaches its size returns to 0 and carries into
        // the one before it.
        for (int d = rank - 1; d >= 0 && ++j[d] == c.dims[d]; --d) j[d] = 0;
    }
}

long long spectrum_size(const Case& c) {
    if (!c.real) return c.points();
    return c.points() / c.dims.back() * (c.dims.back() / 2 + 1);
}

SpectrumReader interleaved(const double* out, long long dist) {
    // The reader keeps only the pointer, so out must outlive it.
    return [=](int t, long long k) { return std::complex<double>(out[2 * (t * dist + k)], out[2 * (t * dist + k) + 1]); };
}

double tone_error(const Case& c, int transforms, const SpectrumReader& at) {
    const double n = static_cast<double>(c.points());
    // A real cosine splits its weight between frequencies m and n - m, and the half spectrum holds
    // just the first.
    const double height = c.real ? n / 2 : n;
    const long long peak = peak_index(c), size = spectrum_size(c);
    double worst = 0;
    for (int t = 0; t < transforms; ++t)
        for (long long k = 0; k < size; ++k)
            worst = std::max(worst, std::abs(at(t, k) - std::complex<double>(k == peak ? height : 0, 0)) / n);
    return worst;
}

}  // namespace report
