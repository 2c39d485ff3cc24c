// The streaming copy: every length and both alignments of a 16-byte aligned
// destination copy exactly, and nothing beside the destination is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "memory_hints.h"

namespace {

TEST(MemoryHints, StreamingCopyIsExactAtEveryLengthAndAlignment) {
    constexpr double kGuard = -7.25;
    for (int shift : {0, 1}) {
        for (std::ptrdiff_t pairs = 0; pairs <= 19; ++pairs) {
            std::vector<double> src(2 * pairs + 2);
            for (std::size_t k = 0; k < src.size(); ++k) src[k] = 0.5 + static_cast<double>(k);
            // 64-byte aligned storage; shift one pair off a 32-byte boundary.
            alignas(64) double dst[2 * 24];
            for (double& d : dst) d = kGuard;
            double* at = dst + 2 + 2 * shift;
            ASSERT_TRUE(vrk::hints::aligned_for_stream(at));
            vrk::hints::copy_pairs(src.data() + 1, at, pairs);
            vrk::hints::fence();
            for (int k = 0; k < 2 * 24; ++k) {
                const std::ptrdiff_t rel = (dst + k) - at;
                const double want = rel >= 0 && rel < 2 * pairs ? src[1 + rel] : kGuard;
                ASSERT_EQ(dst[k], want) << "pairs " << pairs << ", shift " << shift << ", element " << k;
            }
        }
    }
}

}  // namespace
