// The planner stress loop against fake plan calls that record what the loop
// does with them: sizes, the plans alive at once, and that all are destroyed.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "driver.h"
#include "planner_stress.h"

namespace {

// The fake create calls hand out increasing ids in place of plans and note what they were given in
// one global record, which the tests read once planner_stress has returned. An id enters a live
// set when it is created and leaves it when it is destroyed, so a leaked plan leaves the set
// non-empty and a second destroy fails inside the fake. run() starts each normal case: it clears
// the record, sets the bound that lengths are checked against and the global settings, and then
// passes the fakes to the loop through the ops table.
struct Record {
    std::set<long> live, live_nd;
    size_t max_live = 0, max_live_nd = 0;
    // Ids start at 1 so that no fake plan is a null pointer.
    long next_id = 1;
    int creates = 0, creates_nd = 0, bad_dir = 0, bad_len = 0;
    int max_len = 0, rank_seen = 0;
    std::vector<int> checked;
    int saved_verbose = 0, saved_check_leaks = 0;
};
Record rec;

void *create(int n, int dir, int)
{
    ++rec.creates;
    if (dir != 1 && dir != -1)
        ++rec.bad_dir;
    if (n < 1 || n > rec.max_len)
        ++rec.bad_len;
    // Both kinds of plan draw from this counter, so an id given to the wrong destroy function is
    // missing from that function's set and fails there.
    long id = rec.next_id++;
    rec.live.insert(id);
    rec.max_live = std::max(rec.max_live, rec.live.size());
    return (void *)id;
}

void destroy(void *p)
{
    EXPECT_EQ(rec.live.erase((long)p), 1u) << "destroyed a plan that is not alive";
}

void *create_nd(int rank, const int *dims, int dir, int)
{
    ++rec.creates_nd;
    rec.rank_seen = rank;
    if (dir != 1 && dir != -1)
        ++rec.bad_dir;
    for (int i = 0; i < rank; ++i)
        if (dims[i] < 1 || dims[i] > rec.max_len)
            ++rec.bad_len;
    // Copied on each call, so after a run these hold the settings in force at the last create_nd.
    rec.saved_verbose = verbose;
    rec.saved_check_leaks = check_leaks;
    long id = rec.next_id++;
    rec.live_nd.insert(id);
    rec.max_live_nd = std::max(rec.max_live_nd, rec.live_nd.size());
    return (void *)id;
}

void destroy_nd(void *p)
{
    EXPECT_EQ(rec.live_nd.erase((long)p), 1u) << "destroyed a plan that is not alive";
}

void correctness(int n)
{
    rec.checked.push_back(n);
}

const struct planner_ops ops = {create, destroy, create_nd, destroy_nd, correctness};

void run(int rank, int max_len, int paranoid_mode)
{
    rec = Record();
    rec.max_len = max_len;
    paranoid = paranoid_mode;
    // Both settings start at values other than those expected inside the loop, so the test can see
    // them change and come back.
    verbose = 0;
    check_leaks = 1;
    planner_stress(rank, &ops);
    paranoid = 0;
}

}  // namespace

TEST(PlannerStress, RankOneFillsBothTablesAndEmptiesThem)
{
    // Ranks of 0 and below have to behave just like rank 1.
    for (int rank : {1, 0, -3}) {
        run(rank, 8192, 0);
        EXPECT_EQ(rec.creates, 10000) << rank;
        EXPECT_EQ(rec.creates_nd, 10000) << rank;
        EXPECT_EQ(rec.rank_seen, 1) << rank;
        EXPECT_EQ(rec.max_live, 100u);
        EXPECT_EQ(rec.max_live_nd, 100u);
        EXPECT_TRUE(rec.live.empty());
        EXPECT_TRUE(rec.live_nd.empty());
        EXPECT_EQ(rec.bad_len, 0);
        EXPECT_EQ(rec.bad_dir, 0);
        EXPECT_TRUE(rec.checked.empty());
    }
}

TEST(PlannerStress, HigherRanksUseOnlyTheMultiDimensionalTable)
{
    // Each max_len is the largest length whose rank-th power stays within 8192: 90 * 90 = 8100,
    // but 91 * 91 = 8281.
    struct {
        int rank, max_len;
    } cases[] = {{2, 90}, {3, 20}, {5, 6}, {20, 1}};
    for (const auto &c : cases) {
        run(c.rank, c.max_len, 1);
        EXPECT_EQ(rec.creates, 0) << c.rank;
        EXPECT_EQ(rec.creates_nd, 10000) << c.rank;
        EXPECT_EQ(rec.rank_seen, c.rank);
        EXPECT_EQ(rec.bad_len, 0) << c.rank;
        EXPECT_TRUE(rec.live_nd.empty());
        EXPECT_TRUE(rec.checked.empty()) << "paranoid correctness runs only for rank 1";
    }
}

TEST(PlannerStress, ParanoidChecksShortLengthsAndSettingsComeBack)
{
    run(1, 8192, 1);
    // About 10000 * 199 / 8192 lengths below 200.
    EXPECT_GT(rec.checked.size(), 100u);
    // The expected count is about 243, so the limits of 100 and 500 leave ample room for chance.
    EXPECT_LT(rec.checked.size(), 500u);
    for (int n : rec.checked)
        EXPECT_TRUE(n >= 1 && n < 200) << n;
    // Inside the loop: one level quieter, no leak checks; afterwards restored.
    EXPECT_EQ(rec.saved_verbose, -1);
    EXPECT_EQ(rec.saved_check_leaks, 0);
    EXPECT_EQ(verbose, 0);
    EXPECT_EQ(check_leaks, 1);
}

TEST(PlannerStressDeathTest, RankBeyondTheLimitIsRefused)
{
    rec = Record();
    // EXPECT_EXIT makes the call in a child process, so this process survives the exit with code
    // 2.
    EXPECT_EXIT(planner_stress(21, &ops), testing::ExitedWithCode(2), "FATAL ERROR: maximum rank exceeded");
}
