// A C++ program using the installed library: a 2-D real-to-complex
// transform of a constant and a round trip of a complex batch.
#include <complex>
#include <cstdio>
#include <cstring>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace {

bool real_2d_constant_ok() {
    // Real input has a conjugate-symmetric spectrum, so the last dimension keeps ny / 2 + 1 = 4 of
    // its 6 frequencies and out holds 4 * 4 = 16 values.
    const int nx = 4, ny = 6, nc = ny / 2 + 1;
    std::vector<double> in(nx * ny, 1.0);
    std::vector<vrek_complex> out(nx * nc);
    rvreknd_plan plan = rvrek2d_create_plan(nx, ny, VREK_FORWARD, VREK_ESTIMATE);
    if (!plan) return false;
    rvreknd_one_real_to_complex(plan, in.data(), out.data());
    rvreknd_destroy_plan(plan);
    for (int k = 0; k < nx * nc; ++k) {
        // The transform is unscaled, so the 24 ones add up to 24 at index 0 and cancel everywhere
        // else.
        std::complex<double> expected = k == 0 ? nx * ny : 0.0;
        if (std::abs(std::complex<double>(out[k].re, out[k].im) - expected) > 1e-12) return false;
    }
    return true;
}

bool complex_batch_round_trip_ok() {
    const int n = 12, howmany = 3;
    std::vector<vrek_complex> x(n * howmany), y(n * howmany), z(n * howmany);
    // Every element differs, so a value landing in the wrong place or batch cannot pass.
    for (int k = 0; k < n * howmany; ++k) x[k] = {0.25 * k, 1.0 - k};
    vrek_plan forward = vrek_create_plan(n, VREK_FORWARD, VREK_ESTIMATE);
    vrek_plan backward = vrek_create_plan(n, VREK_BACKWARD, VREK_ESTIMATE);
    // Stride 1 and distance n put transform t at element 12 * t; y carries the spectra into the
    // backward call.
    vrek(forward, howmany, x.data(), 1, n, y.data(), 1, n);
    vrek(backward, howmany, y.data(), 1, n, z.data(), 1, n);
    vrek_destroy_plan(forward);
    vrek_destroy_plan(backward);
    // Neither direction scales, so the round trip returns n = 12 times the input.
    for (int k = 0; k < n * howmany; ++k)
        if (std::abs(z[k].re / n - x[k].re) + std::abs(z[k].im / n - x[k].im) > 1e-12) return false;
    return true;
}

}  // namespace

int main() {
    // Only the five-character prefix is compared, so this accepts every version number.
    if (std::strncmp(vrek_version, "vrek ", 5) != 0 || !real_2d_constant_ok() || !complex_batch_round_trip_ok()) {
        std::fprintf(stderr, "C++ consumer: wrong result\n");
        return 1;
    }
    vrek_check_memory_leaks();
    std::printf("C++ consumer: %s ok (VREK_VERSION %d)\n", vrek_version, VREK_VERSION);
    return 0;
}
