// Plan descriptions name the kernel family the plan runs on, for complex,
// real and multi-dimensional plans alike; a portable build never runs the
// AVX2 kernels.
#include <gtest/gtest.h>

#include <string>

#include "complex/kernel_table.h"
#include <vrek/rvrek.h>
#include <vrek/vrek.h>

namespace {

template <class Print, class Plan>
std::string printed(Print print, Plan plan) {
    testing::internal::CaptureStdout();
    print(plan);
    return testing::internal::GetCapturedStdout();
}

TEST(KernelFamily, EveryPlanDescriptionNamesIt) {
    const std::string line = std::string("kernels: ") + vrk::cx::kernel_family() + "\n";
    vrek_plan complex_plan = vrek_create_plan(1000, VREK_FORWARD, VREK_ESTIMATE);
    rvrek_plan real_plan = rvrek_create_plan(64, VREK_FORWARD, VREK_ESTIMATE);
    vreknd_plan nd_plan = vrek2d_create_plan(8, 6, VREK_BACKWARD, VREK_ESTIMATE);
    EXPECT_NE(printed(vrek_print_plan, complex_plan).find(line), std::string::npos);
    EXPECT_NE(printed(rvrek_print_plan, real_plan).find(line), std::string::npos);
    EXPECT_NE(printed(vreknd_print_plan, nd_plan).find(line), std::string::npos);
    vreknd_destroy_plan(nd_plan);
    rvrek_destroy_plan(real_plan);
    vrek_destroy_plan(complex_plan);
}

// On x86 the build compiles the AVX2 kernels unless asked for portable ones,
// so a processor with AVX2 and FMA runs them, and their AVX-512VL build
// where it was compiled and the processor has AVX-512 F, VL and DQ.
TEST(KernelFamily, FollowsTheBuildAndTheProcessor) {
#if defined(VREK_PORTABLE_KERNELS)
    EXPECT_FALSE(vrk::cx::avx2_kernels_built());
    EXPECT_FALSE(vrk::cx::avx512vl_kernels_built());
    EXPECT_STREQ(vrk::cx::kernel_family(), "portable");
#elif defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(vrk::cx::avx2_kernels_built());
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512vl = avx2 && vrk::cx::avx512vl_kernels_built() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    EXPECT_EQ(vrk::cx::cpu_has_avx512vl(), avx512vl);
    EXPECT_STREQ(vrk::cx::kernel_family(), avx512vl ? "avx2-fma+avx512vl" : avx2 ? "avx2-fma" : "portable");
#endif
}

}  // namespace
