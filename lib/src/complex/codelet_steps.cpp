// Whole-transform steps: a codelet, or two codelet passes, in one call of
// the kernel table of the processor's instruction set.
#include <climits>

#include "codelet.h"
#include "memory.h"
#include "step_factory.h"
#include "two_pass.h"

namespace vrk::cx {

namespace {

class CodeletStep final : public StepOf<CodeletStep> {
public:
    CodeletStep(const CodeletKernels& kernels, int dir) : kernels_(kernels), forward_(dir < 0) {}

    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>*) const {
        kernels_.fn[lane_slot<T>()][forward_ ? 0 : 1](in, out);
    }
    // Every input is read before any output is written.
    bool in_place_ok() const override { return true; }

private:
    CodeletKernels kernels_;
    bool forward_;
};

}  // namespace

bool is_codelet_length(long long n) { return n >= 2 && n <= kMaxCodelet && has_codelet(static_cast<int>(n)); }

long long two_pass_radix(long long n) { return n > 0 && n <= INT_MAX ? two_pass_split(static_cast<int>(n)) : 0; }

long long eighths_radix(long long n) { return n > 0 && n <= INT_MAX && eighth_split(static_cast<int>(n)).r ? 8 : 0; }

// With the AVX-512 kernels the eighths took two fifths less time than the
// quarters from 256 to 1024, three tenths less at 2048, and a fifth less
// than Stockham passes at 4096 (as long where the output happened to share
// the input's page offset); without them the eighths run one value at a
// time.
bool eighths_preferred(long long n) { return eighths_radix(n) && cpu_has_avx512vl(); }

bool alone_on_quads(long long n) {
    return n > 0 && n <= INT_MAX && whole_on_quads(static_cast<int>(n)) && cpu_has_avx512vl();
}

int two_pass_sections(const Recipe& r) { return r.params[1] == 8 && eighths_radix(r.params[0]) ? 8 : 4; }

long long two_pass_first_radix(const Recipe& r) {
    const long long n = r.params[0];
    return n > 0 && n <= INT_MAX ? section_split(static_cast<int>(n), two_pass_sections(r)).r : 0;
}

CodeletKernels whole_kernels(const Recipe& r) {
    const int n = static_cast<int>(r.params[0]);
    if (r.name == "twopass")
        return kernels_for_cpu(base_two_pass_kernels, avx2_two_pass_kernels, avx512vl_two_pass_kernels, n,
                               two_pass_sections(r));
    return kernels_for_cpu(base_codelet_kernels, avx2_codelet_kernels, avx512vl_codelet_kernels, n);
}

AheadKernels whole_ahead_kernels(const Recipe& r) {
    const int n = static_cast<int>(r.params[0]);
    // The portable kernels have no such form; codelets ask ahead in their batch form.
    if (r.name != "twopass") return {};
    return kernels_for_cpu(+[](int, int) { return AheadKernels{}; }, avx2_two_pass_ahead_kernels,
                           avx512vl_two_pass_ahead_kernels, n, two_pass_sections(r));
}

BatchKernels whole_batch_kernels(const Recipe& r) {
    if (r.name != "codelet") return {};
    return kernels_for_cpu(+[](int) { return BatchKernels{}; }, avx2_codelet_batch_kernels,
                           avx512vl_codelet_batch_kernels, static_cast<int>(r.params[0]));
}

Step* make_whole_step(const CodeletKernels& kernels, int dir) { return make_object<CodeletStep>(kernels, dir); }

}  // namespace vrk::cx
