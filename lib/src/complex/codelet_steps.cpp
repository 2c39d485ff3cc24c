// Codelet steps: a whole transform of a short length in one call of the
// kernel table of the processor's instruction set.
#include "codelet.h"
#include "memory.h"
#include "step_factory.h"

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

CodeletKernels codelet_kernels(long long n) {
    const int len = static_cast<int>(n);
    return cpu_has_avx2() ? avx2_codelet_kernels(len) : base_codelet_kernels(len);
}

Step* make_codelet_step(long long n, int dir) { return make_object<CodeletStep>(codelet_kernels(n), dir); }

}  // namespace vrk::cx
