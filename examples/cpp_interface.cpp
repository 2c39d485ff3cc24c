// The C++ interface: plans that free themselves, std::complex data and
// checked sizes.  A one-second 8 kHz recording, its strongest frequency,
// then a 2-D complex transform of an image in place.
#include <vrek/vrek.hpp>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <vector>

int main() {
    const std::size_t n = 8000;  // one second at 8 kHz: bins of 1 Hz
    const double two_pi = 6.283185307179586;

    // Real 1-D: the spectrum in the half-complex layout.
    vrekpp::real_plan forward(static_cast<int>(n), vrekpp::direction::forward);
    std::vector<double> signal(n), spectrum(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        signal[k] = std::sin(two_pi * 440.0 * t) + 0.25 * std::sin(two_pi * 1320.0 * t);
    }
    forward(signal.data(), signal.size(), spectrum.data(), spectrum.size());
    std::size_t peak = 1;
    auto power = [&](std::size_t k) { return spectrum[k] * spectrum[k] + spectrum[n - k] * spectrum[n - k]; };
    for (std::size_t k = 1; 2 * k < n; ++k)
        if (power(k) > power(peak)) peak = k;
    std::printf("strongest frequency: %zu Hz\n", peak);

    // Complex 2-D in place, in memory from the library's allocator.
    vrekpp::complex_nd_plan image_plan({32, 24}, vrekpp::direction::forward, vrekpp::flags::in_place);
    vrekpp::vector<vrekpp::complex> image(32 * 24);
    for (std::size_t r = 0; r < 32; ++r)
        for (std::size_t c = 0; c < 24; ++c)
            image[r * 24 + c] = std::polar(1.0, two_pi * (2.0 * static_cast<double>(r) / 32 + 7.0 * static_cast<double>(c) / 24));
    image_plan(image.data(), image.size());
    std::printf("image bin (2, 7): %.1f of %zu points\n", std::abs(image[2 * 24 + 7]), image.size());

    // Mistakes are exceptions, not crashes.
    try {
        forward(signal.data(), signal.size() - 1, spectrum.data(), spectrum.size());
    } catch (const std::invalid_argument& e) {
        std::printf("size check: %s\n", e.what());
    }
    try {
        vrekpp::complex_plan nothing(0, vrekpp::direction::forward);
    } catch (const vrekpp::error& e) {
        std::printf("refused plan: %s\n", e.what());
    }

    const bool right = peak == 440 && std::abs(std::abs(image[2 * 24 + 7]) - 32 * 24) < 1e-9;
    if (!right) std::fprintf(stderr, "unexpected result\n");
    return right ? 0 : 1;
}
