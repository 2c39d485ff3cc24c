// Size texts, random sizes and their printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "size_record.h"

namespace {

// Tables of texts drive parse_size, first with those it must turn into a rank and lengths, then
// with those that must end the process with code 2. Random sizes are drawn many times from fixed
// seeds and checked for their range, their prime factors and their product, while print_dims is
// checked through captured output. Calls that end the process run in a child by way of
// EXPECT_EXIT, one child for each refused text.
struct accepted_case {
    const char *text;
    // A leading separator is enough to set this: x64 has rank 1 like 64, yet counts as
    // multi-dimensional.
    int is_nd;
    std::vector<int> dims;
};

TEST(ParseSize, AcceptedTexts)
{
    // Text after a complete length is ignored unless it begins with a separator, so "16 x 8" gives
    // just 16. The value 2147483647 is the largest int.
    const accepted_case cases[] = {
        {"64", 0, {64}},
        {"x64", 1, {64}},
        {"X64", 1, {64}},
        {"*64", 1, {64}},
        {"8x4", 1, {8, 4}},
        {"8X4", 1, {8, 4}},
        {"8*4", 1, {8, 4}},
        {"16x8*4X2", 1, {16, 8, 4, 2}},
        {"12abc", 0, {12}},
        {"16 x 8", 0, {16}},
        {"0", 0, {0}},
        {"007", 0, {7}},
        {"2147483647", 0, {2147483647}},
        {"1x2x3x4x5x6x7x8x9x10x11x12x13x14x15x16x17x18x19", 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const accepted_case &c : cases) {
        SCOPED_TRACE(c.text);
        const size_spec s = parse_size(c.text);
        EXPECT_EQ(s.is_nd, c.is_nd);
        // This must stop the test on a mismatch, since the loop below indexes c.dims up to s.rank.
        ASSERT_EQ(s.rank, (int)c.dims.size());
        for (int i = 0; i < s.rank; ++i)
            EXPECT_EQ(s.dims[i], c.dims[i]);
    }
}

struct refused_case {
    const char *text;
    const char *reason;
};

TEST(ParseSizeDeathTest, RefusedTextsEndTheRun)
{
    // A digit has to come first, or right after one leading separator, and again after each later
    // separator. 2147483648 is one more than an int can hold.
    const refused_case cases[] = {
        {"", "invalid digit"},
        {"x", "invalid digit"},
        {"16x", "invalid digit"},
        {"xx16", "invalid digit"},
        {"x*16", "invalid digit"},
        {"-5", "invalid digit"},
        {" 16", "invalid digit"},
        {"8xx4", "invalid digit"},
        {"1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1", "maximum rank exceeded"},
        {"2147483648", "size too large"},
        {"16x99999999999999999999", "size too large"},
    };
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EXIT(parse_size(c.text), testing::ExitedWithCode(2),
                    std::string("FATAL ERROR: ") + c.reason + "\nfailed test.");
    }
}

/* Every prime factor of n is at most 13. */
bool smooth(int n)
{
    // Composite values of p do no harm, as their prime factors are already divided out: 34 leaves
    // 17 and fails, 4095 ends at 1. Zero would never leave the inner loop, so callers must make
    // sure that n is at least 1.
    for (int p = 2; p <= 13; ++p)
        while (n % p == 0)
            n /= p;
    return n == 1;
}

TEST(RandomSize, DimsStayWithinTheBoundOfTheRank)
{
    srand(7);
    // Indexed by rank, with entry 0 unused. From rank 2 on, each bound is the whole-number root of
    // 16384: 25 cubed is 15625, while 26 cubed is 17576.
    const int bounds[] = {0, 4096, 128, 25, 11, 6, 5};
    for (int rank = 1; rank <= 6; ++rank) {
        SCOPED_TRACE(rank);
        for (int trial = 0; trial < 300; ++trial) {
            const size_spec s = random_size(rank);
            ASSERT_EQ(s.rank, rank);
            long long product = 1;
            for (int i = 0; i < rank; ++i) {
                ASSERT_GE(s.dims[i], 1);
                ASSERT_LE(s.dims[i], bounds[rank]);
                ASSERT_TRUE(smooth(s.dims[i])) << s.dims[i];
                product *= s.dims[i];
            }
            EXPECT_LE(product, rank == 1 ? 4096 : 16384);
        }
    }
    // Large ranks only ever have length-1 dimensions.
    const size_spec big = random_size(20);
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(big.dims[i], 2);
}

TEST(RandomSize, ReachesLargeLengths)
{
    srand(11);
    int largest = 0;
    for (int trial = 0; trial < 2000; ++trial)
        largest = std::max(largest, random_dim(4096));
    // Range checks alone would also pass a generator that gives nothing but small lengths.
    EXPECT_GT(largest, 2048);
}

TEST(RandomDim, BoundOneAlwaysGivesOne)
{
    srand(3);
    for (int trial = 0; trial < 200; ++trial)
        EXPECT_EQ(random_dim(1), 1);
}

TEST(RandomSizeDeathTest, RankOutsideTheRecordIsRefused)
{
    EXPECT_EXIT(random_size(21), testing::ExitedWithCode(2), "FATAL ERROR: rank must be between 1 and 20");
    EXPECT_EXIT(random_size(0), testing::ExitedWithCode(2), "FATAL ERROR: rank must be between 1 and 20");
}

TEST(PrintDims, JoinsTheLengthsWithX)
{
    size_spec s = {};
    s.rank = 3;
    s.dims[0] = 8;
    s.dims[1] = 4;
    s.dims[2] = 2;
    testing::internal::CaptureStdout();
    print_dims(s);
    // The old second and third lengths stay in the record, so this also shows that printing stops
    // at rank.
    s.rank = 1;
    s.dims[0] = 64;
    print_dims(s);
    fflush(stdout);
    // Nothing is printed after the last length, so 8x4x2 and 64 run together.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "8x4x264");
}

} // namespace
