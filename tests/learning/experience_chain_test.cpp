// The rank of an entry and the linking rule that keeps each chain ordered
// and free of repeated moves.
#include <gtest/gtest.h>

#include <deque>

#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;
using Experience::ExperienceEntry;

// All entries here share this one key unless a test needs another, so they land in one chain.
constexpr Key K = 0x5EED5EED5EED5EEDULL;

// The inputs of one weight calculation and the exact result expected from it.
struct WeightCase {
    int32_t value, depth;
    uint16_t count;
    int32_t weight;
};

TEST(ExperienceRank, WeightScalesByDepthTensAndCountThirds) {
    // The weight is value * max(depth / 10, 1) * max(count / 3, 1) with whole-number division. For
    // {-50, 35, 6} that is -50 * 3 * 2 = -300, while depth 9 and count 2 both give a factor of 1.
    // The last row multiplies as unsigned because signed overflow is undefined in C++.
    const WeightCase cases[] = {
        {100, 9, 2, 100},
        {100, 10, 2, 100},
        {100, 29, 2, 200},
        {100, 20, 3, 200},
        {100, 20, 8, 400},
        {-50, 35, 6, -300},
        {7, 64, 65535, 7 * 6 * 21845},
        // The products wrap around in 32 bits.
        {32000, 245, 65535, int32_t(uint32_t(32000) * 24u * 21845u)},
    };
    for (const WeightCase& c : cases) {
        const ExperienceEntry e = make_entry({K, 1, c.value, c.depth, c.count});
        EXPECT_EQ(Experience::entry_weight(e), c.weight) << c.value << " " << c.depth << " " << c.count;
    }
}

TEST(ExperienceRank, WeightThenCountThenDepth) {
    // Depths below 20 and counts below 6 keep both factors at 1, so the weight equals the value
    // and ties are easy to set up.
    const auto e = [](int32_t value, int32_t depth, uint16_t count) {
        return make_entry({K, 1, value, depth, count});
    };
    EXPECT_TRUE(Experience::outranks(e(60, 5, 1), e(50, 5, 1)));
    EXPECT_FALSE(Experience::outranks(e(50, 5, 1), e(60, 5, 1)));
    EXPECT_TRUE(Experience::outranks(e(50, 5, 2), e(50, 5, 1))) << "equal weight: the larger count";
    EXPECT_TRUE(Experience::outranks(e(50, 6, 1), e(50, 5, 1))) << "equal weight and count: the deeper";
    // The order is strict: an entry does not outrank its equal, which is what puts a later equal
    // entry behind the earlier one in a chain.
    EXPECT_FALSE(Experience::outranks(e(50, 5, 1), e(50, 5, 1)));
    // The weight difference wraps: a weight near the top minus one near the
    // bottom comes out negative.
    EXPECT_FALSE(Experience::outranks(e(2000000000, 5, 1), e(-2000000000, 5, 1)));
}

class ExperienceChain : public ::testing::Test {
protected:
    // Links the entry and returns whether it stayed an entry of its own.
    bool link(const Record& r) {
        owned_.push_back(make_entry(r));
        // False means the entry was merged into one already in the chain, so its own object is not
        // part of it.
        return store_.link_entry(&owned_.back());
    }
    std::vector<Record> chain() const { return chain_of(store_, K); }

    ExperienceData store_;
    // The store links entries by address. A deque keeps its elements in place on push_back, where
    // a growing vector would move them and leave the chain dangling.
    std::deque<ExperienceEntry> owned_;
};

struct MergeCase {
    const char* what;
    Record first, second, merged;
};

TEST_F(ExperienceChain, ASecondRecordOfAMoveMergesIntoTheFirst) {
    // At equal depths the values are averaged with integer division: (5 + -8) / 2 gives -1, and (8
    // + 5) / 2 gives 6. Counts are added and capped at 65535, so 65000 + 600 does not wrap to 64.
    const MergeCase cases[] = {
        {"deeper newcomer brings its value", {K, 7, 40, 10, 1}, {K, 7, 90, 12, 1}, {K, 7, 90, 12, 2}},
        {"shallower newcomer adds only its count", {K, 7, 40, 12, 2}, {K, 7, 90, 10, 3}, {K, 7, 40, 12, 5}},
        {"equal depths average, toward zero", {K, 7, 5, 10, 1}, {K, 7, -8, 10, 1}, {K, 7, -1, 10, 2}},
        {"equal depths average, positive", {K, 7, 8, 10, 1}, {K, 7, 5, 10, 1}, {K, 7, 6, 10, 2}},
        {"count saturates", {K, 7, 1, 10, 65535}, {K, 7, 1, 10, 1}, {K, 7, 1, 10, 65535}},
        {"counts add up to the limit", {K, 7, 1, 10, 65000}, {K, 7, 1, 10, 600}, {K, 7, 1, 10, 65535}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same key and move, so a shared store would merge one case into the
        // next.
        ExperienceData store;
        ExperienceEntry a = make_entry(c.first), b = make_entry(c.second);
        EXPECT_TRUE(store.link_entry(&a));
        EXPECT_FALSE(store.link_entry(&b));
        EXPECT_EQ(chain_of(store, K), std::vector<Record>{c.merged});
    }
}

TEST_F(ExperienceChain, NewcomersGoBeforeTheFirstEntryTheyOutrank) {
    link({K, 1, 100, 5, 1});  // A, weight 100
    link({K, 2, 50, 5, 1});   // B, weight 50
    link({K, 3, 70, 5, 1});   // C, weight 70: between them
    EXPECT_EQ(chain(), (std::vector<Record>{{K, 1, 100, 5, 1}, {K, 3, 70, 5, 1}, {K, 2, 50, 5, 1}}));
    link({K, 4, 50, 5, 1});   // D equals B in everything: behind it
    link({K, 5, 200, 5, 1});  // E, the new head
    link({K, 6, -5, 5, 1});   // F, the new tail
    EXPECT_EQ(chain(), (std::vector<Record>{{K, 5, 200, 5, 1},
                                            {K, 1, 100, 5, 1},
                                            {K, 3, 70, 5, 1},
                                            {K, 2, 50, 5, 1},
                                            {K, 4, 50, 5, 1},
                                            {K, 6, -5, 5, 1}}));
}

TEST_F(ExperienceChain, AMergeChangesAnEntryInPlace) {
    link({K, 1, 100, 5, 1});
    link({K, 2, 50, 5, 1});
    // Depth 8 beats depth 5, so the entry takes the value 900, but merging does not sort the chain
    // again. Chain order can therefore differ from rank order after a merge.
    EXPECT_FALSE(link({K, 2, 900, 8, 1}));  // now far above the head, yet stays second
    EXPECT_EQ(chain(), (std::vector<Record>{{K, 1, 100, 5, 1}, {K, 2, 900, 8, 2}}));
}

TEST_F(ExperienceChain, MovesAreComparedAsWholeCodes) {
    link({K, 0x31C, 10, 5, 1});
    EXPECT_TRUE(link({K, 0x1031C, 10, 5, 1})) << "the same low 16 bits are a different record";
    // Comparing only the low 16 bits would merge the two and leave one entry.
    EXPECT_EQ(chain().size(), 2u);
}

TEST_F(ExperienceChain, TheMarkerKeysAreNeverLinked) {
    ExperienceEntry zero = make_entry({0, 1, 1, 5, 1}), ones = make_entry({~Key(0), 1, 1, 5, 1});
    store_.link_entry(&zero);
    store_.link_entry(&ones);
    // Keys with all bits clear or all bits set must not create a position, so the count stays at
    // zero after both calls.
    EXPECT_EQ(store_.position_count(), 0u);
}

}  // namespace
}  // namespace Tavrek::Test
