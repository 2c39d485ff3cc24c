// Eigen's FFT module with its default (built-in) back end, out of place.
// Real input uses its half-spectrum mode, which returns n/2 + 1 values.
#include <memory>

#include "peers.h"

#ifdef VREK_REPORT_HAVE_EIGEN
#include <Eigen/Core>
#include <unsupported/Eigen/FFT>

#include <complex>

namespace report {

namespace {

using Fft = Eigen::FFT<double>;
using Complex = std::complex<double>;

// A case becomes one entry whose loop holds the FFT object and both arrays through Keep; a case
// turned away adds a Skip with the reason instead.
class EigenPeer final : public Peer {
public:
    std::string name() const override { return "eigen"; }
    std::string version() const override {
        return std::to_string(EIGEN_WORLD_VERSION) + "." + std::to_string(EIGEN_MAJOR_VERSION) + "." +
               std::to_string(EIGEN_MINOR_VERSION);
    }
    void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>& skipped) override {
        if (c.dims.size() > 1) return skipped.push_back({name(), "no multi-dimensional transforms"});
        if (c.largest_prime_factor() > kQuadraticPrimeLimit)
            return skipped.push_back({name(), "quadratic in a large prime factor"});
        const int n = c.dims[0], howmany = c.howmany;
        Keep keep;
        auto fft = std::make_shared<Fft>();
        // The calls below capture only the raw pointer f, so this shared reference is what keeps
        // the FFT object alive as long as the timed loop.
        keep.push_back(fft);
        Entry e;
        e.library = name();
        e.transforms_per_call = howmany;
        // The module plans lazily on its first call; calibration's warm-up pays that.
        if (c.real) {
            // Without this flag fwd would also write the mirrored upper half, n values in all,
            // which for n above 2 runs past the end of out. With n = 8 the half spectrum is 5
            // complex values, hence 10 doubles.
            fft->SetFlag(Fft::HalfSpectrum);
            double* in = keep_doubles(n, keep);
            double* out = keep_doubles(2 * (n / 2 + 1), keep);
            auto* o = reinterpret_cast<Complex*>(out);
            Fft* f = fft.get();
            auto call = [=] { f->fwd(o, in, n); };
            e.timed = make_loop(std::move(keep), call, checked(c, in, call, 1, interleaved(out, 0)));
        } else {
            // Widened before multiplying, because n * howmany can exceed an int: 4096 points times
            // 1000000 transforms is 4096000000. count is in complex values, so each array takes
            // twice as many doubles.
            const std::size_t count = static_cast<std::size_t>(n) * howmany;
            double* input = keep_doubles(2 * count, keep);
            double* out = keep_doubles(2 * count, keep);
            const auto* in = reinterpret_cast<const Complex*>(input);
            auto* o = reinterpret_cast<Complex*>(out);
            Fft* f = fft.get();
            auto call = [=] {
                for (int t = 0; t < howmany; ++t) f->fwd(o + std::size_t(n) * t, in + std::size_t(n) * t, n);
            };
            e.timed = make_loop(std::move(keep), call, checked(c, input, call, howmany, interleaved(out, n)));
        }
        out.push_back(std::move(e));
    }
};

}  // namespace

std::unique_ptr<Peer> make_eigen_peer() { return std::make_unique<EigenPeer>(); }

}  // namespace report

#else

namespace report {
std::unique_ptr<Peer> make_eigen_peer() { return nullptr; }
}  // namespace report

#endif
