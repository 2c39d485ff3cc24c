// The allocator: alignment, counts and peak as the library reports them, and
// the damage that vrek_free must catch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vrek/vrek.h>

namespace {

// The library only prints the peak, so the number is parsed from captured output, starting after
// the last colon.
long long reported_peak() {
    testing::internal::CaptureStdout();
    vrek_print_max_memory_usage();
    std::string out = testing::internal::GetCapturedStdout();
    std::size_t colon = out.rfind(':');
    EXPECT_NE(colon, std::string::npos) << out;
    return std::atoll(out.c_str() + colon + 1);
}

TEST(Allocator, BlocksAreAlignedAndUsable) {
    // The last two are large enough to be placed on huge pages.
    const std::size_t sizes[] = {0, 1, 7, 63, 64, 65, 1000, 100000, 4 << 20, (5 << 20) + 12345};
    for (std::size_t n : sizes) {
        auto* p = static_cast<unsigned char*>(vrek_malloc(n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << n;
        std::memset(p, 0xff, n);  // the whole block is ours, canaries untouched
        vrek_free(p);
    }
    vrek_free(nullptr);
    vrek_check_memory_leaks();
}

TEST(Allocator, PeakFollowsTheLargestLiveTotal) {
    long long before = reported_peak();
    // A block larger than the old peak raises the peak by itself, even if nothing else is live.
    // With a peak of 1000 it is 1049576 bytes, and the second block adds its 100 on top.
    std::size_t big = static_cast<std::size_t>(before) + (1 << 20);
    void* a = vrek_malloc(big);
    void* b = vrek_malloc(100);
    long long during = reported_peak();
    EXPECT_GE(during, before + (1 << 20) + 100);
    vrek_free(b);
    vrek_free(a);
    EXPECT_EQ(reported_peak(), during);  // freeing never lowers the peak
}

TEST(AllocatorDeath, LeakCheckNamesCountAndBytes) {
    // Two blocks stay live, 100 + 28 = 128 bytes; the freed block of 5 must not be counted. The
    // leaks stay in the child process.
    EXPECT_EXIT(
        {
            vrek_malloc(100);
            vrek_malloc(28);
            void* freed = vrek_malloc(5);
            vrek_free(freed);
            vrek_check_memory_leaks();
        },
        testing::ExitedWithCode(2), "2 blocks \\(128 bytes\\)");
}

TEST(AllocatorDeath, LeakCheckReturnsWhenNothingIsLive) {
    // The explicit exit is needed because a death test fails if its statement merely returns.
    // Status 0 proves that the leak check came back.
    EXPECT_EXIT(
        {
            void* p = vrek_malloc(10);
            vrek_free(p);
            vrek_check_memory_leaks();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AllocatorDeath, DamageIsCaughtByFree) {
    struct Case {
        long offset;  // byte written, relative to the block of 10
        const char* message;
    };
    // Offsets 10 and 17 are the first and eighth bytes after the requested 10, so the canary must
    // start right at the requested size, not at a rounded one. Offsets -1 and -64 lie at the near
    // and far ends of the 64 bytes before the block.
    for (Case c : {Case{10, "canary after block damaged"}, Case{17, "canary after block damaged"},
                   Case{-1, "header damaged"}, Case{-64, "header damaged"}}) {
        // XOR with a nonzero value changes the byte whatever it held, so the damage is real in
        // every case.
        EXPECT_EXIT(
            {
                auto* p = static_cast<unsigned char*>(vrek_malloc(10));
                p[c.offset] ^= 0x5a;
                vrek_free(p);
            },
            testing::ExitedWithCode(2), c.message)
            << c.offset;
    }
}

TEST(AllocatorDeath, DoubleFreeIsCaught) {
    // A small block from the heap, and one large enough for a mapping of
    // its own, which its first vrek_free unmaps header and all.
    for (std::size_t bytes : {std::size_t{10}, std::size_t{5} << 20}) {
        EXPECT_EXIT(
            {
                void* p = vrek_malloc(bytes);
                vrek_free(p);
                vrek_free(p);
            },
            testing::ExitedWithCode(2), "freed twice")
            << bytes;
    }
}

}  // namespace
