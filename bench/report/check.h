// A check that each library computes the transform it is timed on: the
// input becomes a pure tone, whose exact spectrum is one peak, and the
// library's output (read in its own layout) is compared with it.
#pragma once

#include <complex>
#include <functional>

#include "cases.h"

namespace report {

// Complex input: exp(2 pi i sum_d m j_d / n_d), spectrum N at (m, ..., m).
// Real input: cos(2 pi m j_last / n_last), spectrum N/2 at (0, ..., 0, m) of
// the half spectrum (n_last/2 + 1 values per row).  m = 3.
constexpr int kToneFrequency = 3;

// Fills the input of every transform of the case (interleaved complex, or
// real values), transforms one after another, idist = N.
void tone_input(const Case& c, double* in);

// Values of one transform's spectrum: N complex, or rows x (n_last/2 + 1).
long long spectrum_size(const Case& c);

// The largest |output - exact| / N over the first `transforms` transforms;
// at(t, k) reads value k of transform t from the library's output.
using SpectrumReader = std::function<std::complex<double>(int t, long long k)>;
double tone_error(const Case& c, int transforms, const SpectrumReader& at);

// Reads interleaved complex output, transform t at t * dist values.
SpectrumReader interleaved(const double* out, long long dist);

// Above this the report marks the entry as computing something else.
constexpr double kToneTolerance = 1e-9;

}  // namespace report
