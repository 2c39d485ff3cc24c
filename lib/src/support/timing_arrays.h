// The arrays that planners time alternatives on: the caller's when it gave
// usable ones, else arrays of our own.  Either way the input holds ordinary
// values (no denormals, no NaN, nothing drawn from rand()), so that no
// alternative meets slow arithmetic the others do not.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vrek/vrek.h>

namespace vrk {

// count complex values x[j * stride], j < count, of ordinary size.
inline void fill_ordinary(vrek_complex* x, std::int64_t count, std::int64_t stride = 1) {
    for (std::int64_t j = 0; j < count; ++j) x[j * stride] = {0.25 + 0.001 * static_cast<double>(j % 97), -0.5};
}

class TimingArrays {
public:
    // Arrays of count complex values at their strides; a null out with the
    // caller's in means in place.
    TimingArrays(std::int64_t count, vrek_complex* given_in, int given_istride, vrek_complex* given_out,
                 int given_ostride)
        : in(given_in), istride(given_istride), out(given_out), ostride(given_ostride) {
        if (!in || istride < 1 || (out && ostride < 1)) {
            owned_ = static_cast<vrek_complex*>(vrek_malloc(2 * static_cast<std::size_t>(count) * sizeof(vrek_complex)));
            in = owned_;
            out = owned_ + count;
            istride = ostride = 1;
        }
        fill_ordinary(in, count, istride);
    }
    ~TimingArrays() { vrek_free(owned_); }
    TimingArrays(const TimingArrays&) = delete;
    TimingArrays& operator=(const TimingArrays&) = delete;

    vrek_complex* in;
    int istride;
    vrek_complex* out;
    int ostride;

private:
    vrek_complex* owned_ = nullptr;
};

}  // namespace vrk
