// Stockham passes: one step class serves every radix through the kernel
// table of the processor's instruction set.
#include <cstdio>

#include "kernel_table.h"
#include "memory.h"
#include "pass.h"
#include "shared_tables.h"
#include "step_factory.h"

namespace vrk::cx {

namespace {

// The twiddles of one pass; the same for both directions (a backward pass
// uses them as they are, a forward one their conjugates).
struct PassTables {
    Vector<C> wa;  // w^(j l1 i) = exp(+2 pi i j l1 i / n), laid out by twiddle_index()
    Vector<C> cs;  // exp(+2 pi i m / radix)
};
using SharedPass = SharedTables<PassTables>;

class PassStep final : public StepOf<PassStep> {
public:
    PassStep(const PassKernels& kernels, int radix, long long ido, long long l1, int dir, const SharedPass::Entry* t)
        : kernels_(kernels), radix_(radix), ido_(static_cast<std::size_t>(ido)), l1_(static_cast<std::size_t>(l1)),
          forward_(dir < 0), shared_(t) {}
    ~PassStep() override { SharedPass::release(shared_); }

    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>*) const {
        PassJob job{radix_, shared_->value.cs.data(), ido_, l1_, in, out, shared_->value.wa.data()};
        kernels_.fn[lane_slot<T>()][forward_ ? 0 : 1](job);
    }

private:
    PassKernels kernels_;
    int radix_;
    std::size_t ido_, l1_;
    bool forward_;
    const SharedPass::Entry* shared_;
};

}  // namespace

// Must match the radices of kernel_catalog().
bool is_kernel_radix(long long r) {
    return r == 2 || r == 4 || r == 8 || r == 16 || r == 32 || r == 64 || (r >= 3 && r <= kMaxOddRadix && r % 2 == 1);
}

Step* make_radix_step(int radix, long long n, long long l1, int dir, const RootTable& roots) {
    const long long ido = n / (l1 * radix);
    char key[64];
    std::snprintf(key, sizeof key, "%lld/%lld/%d", n, l1, radix);
    auto t = SharedPass::acquire(String(key), [&](PassTables& p) {
        p.wa.assign(twiddle_count(static_cast<std::size_t>(ido), radix), C{1.0, 0.0});
        for (long long i = 1; i < ido; ++i)
            for (int j = 1; j < radix; ++j)
                p.wa[twiddle_index(static_cast<std::size_t>(i), j, radix)] = roots.at(j * l1 * i);
        p.cs.resize(static_cast<std::size_t>(radix));
        for (long long m = 0; m < radix; ++m) p.cs[m] = roots.at(m * (n / radix));
    });
    PassKernels kernels = kernels_for_cpu(base_pass_kernels, avx2_pass_kernels, avx512vl_pass_kernels, radix);
    return make_object<PassStep>(kernels, radix, ido, l1, dir, t);
}

}  // namespace vrk::cx
