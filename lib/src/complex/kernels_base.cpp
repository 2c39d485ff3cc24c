// The portable kernels (the baseline instruction set of the build).
#include "kernel_catalog.h"
#include "pointwise.h"

namespace vrk::cx {
// Fills the kernel tables for the baseline instruction set and decides at run time which build's
// tables are used. The processor tests run once and keep their answer. kernels_for_cpu and
// kernel_family both rely on them, so the reported family agrees with the tables picked.
inline namespace VREK_ISA {

template <int Dir, class B>
void single_pass(const PassJob& job) {
    stockham_pass<Dir>(butterfly_for<B>(job), job.ido, job.l1, static_cast<const C*>(job.in),
                       static_cast<C*>(job.out), job.wa);
}

}  // namespace VREK_ISA

PassKernels base_pass_kernels(int radix) { return kernel_catalog(radix); }

LaneMoves base_lane_moves() {
    // The nulls match the empty V8 row of the baseline pass tables.
    return {gather_lanes<V2>, gather_lanes<V4>, nullptr, scatter_lanes<V2>, scatter_lanes<V4>, nullptr};
}

PointwiseOps base_pointwise_ops() {
    // Indexed by whether a, then b, is conjugated.
    return {{{mul_arrays<false, false>, mul_arrays<false, true>}, {mul_arrays<true, false>, mul_arrays<true, true>}},
            scale_array};
}

}  // namespace vrk::cx

namespace vrk::cx {

// Building with -DVREK_PORTABLE_KERNELS keeps to the baseline kernels.
bool cpu_has_avx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(VREK_PORTABLE_KERNELS)
    // Both features are required because the kernels are compiled for both.
    static const bool has =
        avx2_kernels_built() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

bool cpu_has_avx512vl() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(VREK_PORTABLE_KERNELS)
    static const bool has = cpu_has_avx2() && avx512vl_kernels_built() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return has;
#else
    return false;
#endif
}

const char* kernel_family() {
    // Tested first, since cpu_has_avx2() is also true whenever this is.
    if (cpu_has_avx512vl()) return "avx2-fma+avx512vl";
    return cpu_has_avx2() ? "avx2-fma" : "portable";
}

const PointwiseOps& pointwise_ops() {
    // Chosen on the first call; the reference stays valid afterwards.
    static const PointwiseOps ops = kernels_for_cpu(base_pointwise_ops, avx2_pointwise_ops, avx512vl_pointwise_ops);
    return ops;
}

}  // namespace vrk::cx
