// Transposition table: cluster index, probe order, replacement worth, aging,
// the store rule, the value conversions and the allocation failure.
#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <span>

namespace Tavrek {
namespace {

// With Hash 1 the table has 2^15 clusters, so the cluster is the top 15 bits
// of the key and the tag its low 16 bits: keys that share the top bits and
// differ in the low ones collide in one cluster.
constexpr Key key_in(uint64_t cluster, uint16_t tag) { return (cluster << 49) | tag; }

// Fixture for the table tests. It works on the one global transposition_table, so each case first
// rebuilds it at 1 MB and returns it to generation 0. Its helpers reach slots directly, which lets
// a test set up states without going through store().
class TTHash1 : public ::testing::Test {
protected:
    // Every case starts from generation 0, whatever ran before in the process.
    void SetUp() override {
        // resize() empties the slots but keeps the generation, so the loop after it is needed. The
        // loop ends because the generation comes back to 0 after 32 searches.
        transposition_table.resize(1, 1);
        while (transposition_table.generation() != 0) transposition_table.new_search();
    }

    TTSlot* cluster(uint64_t c) { return transposition_table.cluster_of(key_in(c, 0))->slot; }

    // Writes the three fields probe() works with, bypassing the replacement rule of store(); move,
    // value and eval keep what they held. depth_code is the stored code, depth + 7, and 0 marks
    // the slot empty.
    static void put_raw(TTSlot& s, uint16_t tag, uint8_t depth_code, uint8_t gen_bound) {
        s.key_tag_ = tag;
        s.depth_code_ = depth_code;
        s.gen_bound_ = gen_bound;
    }
    // Each search adds 8, because the low three bits of gen_bound hold the bound and the pv flag.
    // From 0, n searches give 8n modulo 256.
    static void advance_generations(int n) {
        for (int i = 0; i < n; ++i) transposition_table.new_search();
    }
};

TEST_F(TTHash1, SizeAndClusterIndex) {
    // 1 MB divided by 32 bytes per cluster gives 32768.
    EXPECT_EQ(transposition_table.cluster_count(), 32768u);
    EXPECT_EQ(transposition_table.cluster_of(key_in(5, 0x1234)),
              transposition_table.cluster_of(key_in(5, 0xBEEF)));
    EXPECT_NE(transposition_table.cluster_of(key_in(5, 0)), transposition_table.cluster_of(key_in(6, 0)));
    // A key of all ones has 32767 in its top 15 bits, so the largest key still lands in the last
    // cluster and not past it.
    EXPECT_EQ(transposition_table.cluster_of(~Key(0)), transposition_table.cluster_of(key_in(32767, 0)));
}

TEST_F(TTHash1, FreshTableProbeReturnsSlotZeroWithCurrentGeneration) {
    advance_generations(3);
    for (uint64_t c : {0ull, 17ull, 32767ull}) {
        auto [slot, found] = transposition_table.probe(key_in(c, 0x4242));
        EXPECT_FALSE(found);
        EXPECT_EQ(slot, &cluster(c)[0]);
        // Three searches at 8 each give 24. The mask drops the pv and bound bits, and the check
        // shows that a miss on an empty slot still stamps the generation.
        EXPECT_EQ(slot->gen_bound() & 0xF8, 24);
    }
}

TEST_F(TTHash1, EmptySlotEndsTheScanBeforeALaterMatch) {
    TTSlot* s = cluster(9);
    // Slot 0 stays empty after the resize, so the scan has to stop there although slot 1 holds the
    // wanted tag.
    put_raw(s[1], 0x7777, 20, 0);
    auto [slot, found] = transposition_table.probe(key_in(9, 0x7777));
    EXPECT_EQ(slot, &s[0]);
    EXPECT_FALSE(found);

    // A matching tag in an empty slot is not a hit either.
    put_raw(s[0], 0x7777, 0, 0);
    auto r = transposition_table.probe(key_in(9, 0x7777));
    EXPECT_EQ(r.slot, &s[0]);
    EXPECT_FALSE(r.found);
}

TEST_F(TTHash1, FoundSlotKeepsBoundAndPvButTakesTheGeneration) {
    TTSlot* s = cluster(3);
    // Slot 0 must be occupied with another tag, or the scan would end there and never reach slot
    // 1.
    put_raw(s[0], 0x1111, 20, 0);
    put_raw(s[1], 0x2222, 20, 8 | 4 | BOUND_LOWER);
    advance_generations(2);
    auto [slot, found] = transposition_table.probe(key_in(3, 0x2222));
    EXPECT_TRUE(found);
    EXPECT_EQ(slot, &s[1]);
    // Two searches make the generation 16, which replaces the stored 8; the pv bit 4 and the lower
    // bound survive the refresh.
    EXPECT_EQ(slot->gen_bound(), 16 | 4 | BOUND_LOWER);
}

// One full cluster and the slot that a missing key should get. Worth is depth code minus age, with
// age the generation difference modulo 256. At generation 0, code 17 from generation 248 is worth
// 17 - 8 = 9 and loses to a current 10, while code 18 is worth 10 and ties, so slot 0 is taken.
struct ReplaceCase {
    const char* name;
    int generations_advanced;  // before the probe
    uint8_t depth_code[3];
    uint8_t generation[3];  // generation bits of each slot
    int expected;
};

class TTReplacement : public TTHash1, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(TTReplacement, SmallestWorthIsReplacedEarlierSlotOnTies) {
    const ReplaceCase& c = GetParam();
    advance_generations(c.generations_advanced);
    TTSlot* s = cluster(100);
    // Tags 0x100 to 0x102 differ from the probed 0x9999 and no depth code is 0, so the probe can
    // neither hit nor stop at an empty slot and has to compare worths.
    for (int i = 0; i < 3; ++i)
        put_raw(s[i], uint16_t(0x100 + i), c.depth_code[i], c.generation[i] | BOUND_EXACT);
    const TTSlot before = s[c.expected];
    auto [slot, found] = transposition_table.probe(key_in(100, 0x9999));
    EXPECT_FALSE(found);
    EXPECT_EQ(slot, &s[c.expected]) << c.name;
    // The victim is returned unchanged: its generation is not refreshed.
    EXPECT_EQ(std::memcmp(slot, &before, sizeof before), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TTReplacement, ::testing::Values(
    ReplaceCase{"equal worth: slot 0",            0, {20, 20, 20}, {0, 0, 0},     0},
    ReplaceCase{"old deep slot is worth less",    3, {20, 27, 20}, {24, 0, 24},   1},
    ReplaceCase{"shallowest of one generation",   0, {30, 12, 12}, {0, 0, 0},     1},
    ReplaceCase{"slot 2 oldest",                  2, {20, 20, 21}, {16, 16, 0},   2},
    // Generation 248 seen from 0 is one generation old (age 8), not 248.
    ReplaceCase{"wrap: 248 is one step behind 0", 32, {20, 13, 20}, {0, 248, 0},  1},
    ReplaceCase{"wrap: age 8 vs deeper current",  32, {10, 17, 20}, {0, 248, 0},  1},
    ReplaceCase{"wrap: equal worth after aging",  32, {10, 18, 20}, {0, 248, 0},  0}),
    [](const auto& test) { return "case" + std::to_string(test.index); });
// clang-format on

TEST_F(TTHash1, GenerationWrapsAfter32Searches) {
    EXPECT_EQ(transposition_table.generation(), 0);
    advance_generations(31);
    // 31 searches give 31 x 8 = 248; the next would make 256, which wraps to 0 in eight bits.
    EXPECT_EQ(transposition_table.generation(), 248);
    advance_generations(1);
    EXPECT_EQ(transposition_table.generation(), 0);
}

// One store over an existing entry. For the same tag and a bound that is not exact, the rest is
// written only if depth + 7, plus 2 for pv, exceeds the old code minus 4. Old depth 10 is code 17,
// so the sum must pass 13: depth 7 gives 14 and is written, depth 6 gives 13 and is not. pv at
// depth 5 also gives 14.
struct StoreCase {
    const char* name;
    uint16_t old_tag;
    int old_depth;  // stored depth (code - 7)
    Move old_move;
    // the store
    uint16_t new_tag;
    int depth;
    bool pv;
    BoundKind bound;
    Move move;
    // expectations
    bool rest_written;
    // The move follows its own rule: a new move replaces the old one even when the rest is kept,
    // and a store without a move keeps the old one only if the tag matches.
    Move expected_move;
};

class TTStore : public TTHash1, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(TTStore, ReplacementRule) {
    const StoreCase& c = GetParam();
    TTSlot& s = cluster(7)[0];
    s.key_tag_ = c.old_tag;
    s.depth_code_ = uint8_t(c.old_depth + 7);
    s.gen_bound_ = BOUND_UPPER;
    s.move_ = uint16_t(c.old_move);
    s.value_ = 111;
    s.eval_ = 222;
    // Moves to generation 8 while the slot still carries 0, so the gen_bound checks below can tell
    // a rewritten entry from a kept one.
    advance_generations(1);

    s.store(key_in(7, c.new_tag), 500, c.pv, c.bound, c.depth, c.move, -60);
    EXPECT_EQ(s.move(), c.expected_move) << c.name;
    if (c.rest_written) {
        EXPECT_EQ(s.key_tag(), c.new_tag) << c.name;
        EXPECT_EQ(s.depth(), c.depth) << c.name;
        EXPECT_EQ(s.gen_bound(), 8 | (int(c.pv) << 2) | c.bound) << c.name;
        EXPECT_EQ(s.value(), 500) << c.name;
        EXPECT_EQ(s.eval(), -60) << c.name;
    } else {
        EXPECT_EQ(s.depth(), c.old_depth) << c.name;
        EXPECT_EQ(s.gen_bound(), BOUND_UPPER) << c.name;
        EXPECT_EQ(s.value(), 111) << c.name;
        EXPECT_EQ(s.eval(), 222) << c.name;
    }
}

constexpr Move M1 = make_move(12, 28), M2 = make_move(6, 21);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TTStore, ::testing::Values(
    StoreCase{"shallower same key: only the move",  0xAB, 10, M1, 0xAB, 6, false, BOUND_LOWER, M2, false, M2},
    StoreCase{"shallower same key, no move",        0xAB, 10, M1, 0xAB, 6, false, BOUND_LOWER, 0,  false, M1},
    StoreCase{"depth 7 reaches code 17 - 3",        0xAB, 10, M1, 0xAB, 7, false, BOUND_UPPER, 0,  true,  M1},
    StoreCase{"pv counts two plies",                0xAB, 10, M1, 0xAB, 5, true,  BOUND_LOWER, 0,  true,  M1},
    StoreCase{"pv depth 4 is still too shallow",    0xAB, 10, M1, 0xAB, 4, true,  BOUND_LOWER, 0,  false, M1},
    StoreCase{"exact always overwrites",            0xAB, 40, M1, 0xAB, 1, false, BOUND_EXACT, 0,  true,  M1},
    StoreCase{"other key clears the move",          0xAB, 40, M1, 0xCD, 1, false, BOUND_LOWER, 0,  true,  0},
    StoreCase{"other key takes the new move",       0xAB, 40, M1, 0xCD, -6, false, BOUND_NONE, M2, true,  M2}),
    [](const auto& test) { return "case" + std::to_string(test.index); });
// clang-format on

TEST_F(TTHash1, StoredDepthIsClampedToTheEightBitCode) {
    TTSlot& s = cluster(1)[0];
    // 260 + 7 = 267 does not fit in eight bits. The code stops at 255, which reads back as 255 - 7
    // = 248; plain truncation would have left 11.
    s.store(key_in(1, 5), 0, false, BOUND_EXACT, 260, 0, 0);
    EXPECT_EQ(s.depth_code(), 255);
    EXPECT_EQ(s.depth(), 248);
    auto [slot, found] = transposition_table.probe(key_in(1, 5));
    EXPECT_TRUE(found);
    EXPECT_EQ(slot, &s);
}

TEST_F(TTHash1, FillPermille) {
    EXPECT_EQ(transposition_table.fill_permille(), 0);
    // Leaves generation 0 behind, so that a gen_bound_ of 0 further down counts as an old entry.
    advance_generations(1);
    for (uint64_t c = 0; c < 1000; ++c)
        for (TTSlot& s : std::span<TTSlot>(cluster(c), 3))
            s.store(key_in(c, uint16_t(&s - cluster(c) + 1)), 0, false, BOUND_LOWER, 3, 0, 0);
    // Only 1000 of the 32768 clusters are filled, yet the result is full: the figure is taken from
    // the start of the table, not from all of it.
    EXPECT_EQ(transposition_table.fill_permille(), 1000);
    // Slots of an older generation no longer count; two of three still do.
    for (uint64_t c = 0; c < 1000; ++c) cluster(c)[2].gen_bound_ = 0;
    // 2000 of the 3000 sampled slots are current: 2000 / 3 = 666, rounded down.
    EXPECT_EQ(transposition_table.fill_permille(), 666);
    transposition_table.clear(3);
    EXPECT_EQ(transposition_table.fill_permille(), 0);
}

TEST_F(TTHash1, ClearSlicesCoverTheTableExactly) {
    // 32768 / 3: slices of 10922, 10922 and the remaining 10924 clusters.
    auto fill = [] { std::memset(static_cast<void*>(transposition_table.cluster_of(0)), 0xFF, 32768 * 32); };
    // Looks at the first and the last slot of a cluster. After the 0xFF fill the depth code is 255
    // and the eval is not 0, so both read 0 only once the cluster has been cleared.
    auto cleared = [this](uint64_t c) {
        return cluster(c)[0].depth_code() == 0 && cluster(c)[2].eval() == 0;
    };
    struct {
        size_t idx;
        uint64_t first, last;
    } slices[] = {{0, 0, 10921}, {1, 10922, 21843}, {2, 21844, 32767}};
    for (auto sl : slices) {
        // Refilled before every slice, so a cluster cleared by the previous slice cannot hide a
        // gap or an overlap at the border.
        fill();
        transposition_table.clear_slice(sl.idx, 3);
        EXPECT_TRUE(cleared(sl.first)) << sl.idx;
        EXPECT_TRUE(cleared(sl.last)) << sl.idx;
        if (sl.first > 0) {
            EXPECT_FALSE(cleared(sl.first - 1)) << sl.idx;
        }
        // The last cluster has no successor: 32768 << 49 overflows to 0 and would look at cluster
        // 0 instead.
        if (sl.last < 32767) {
            EXPECT_FALSE(cleared(sl.last + 1)) << sl.idx;
        }
    }
    fill();
    transposition_table.clear(3);
    for (uint64_t c = 0; c < 32768; ++c) ASSERT_TRUE(cleared(c)) << c;
}

TEST_F(TTHash1, ResizeClearsAndKeepsTheGeneration) {
    advance_generations(5);
    cluster(4)[0].store(key_in(4, 9), 0, false, BOUND_EXACT, 3, 0, 0);
    transposition_table.resize(2, 2);
    EXPECT_EQ(transposition_table.cluster_count(), 65536u);
    // Five searches at 8 each give 40; entries are dropped, the generation is not.
    EXPECT_EQ(transposition_table.generation(), 40);
    EXPECT_FALSE(transposition_table.probe(key_in(4, 9)).found);
}

TEST(TTAllocation, HashLargerThanTheMachineEndsWithTheMessage) {
    // This style runs the child by starting the test binary again, which avoids forking a process
    // that may already have threads. The exit and the failed resize happen in that child, so the
    // table here is untouched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(transposition_table.resize(33554432, 1), ::testing::ExitedWithCode(1),
                "^Failed to allocate 33554432MB for transposition table.\n$");
}

struct ValueCase {
    Value stored;
    int ply;
    int rule50;
    Value from_table;
};

// Reading subtracts the ply from a decisive score, or adds it to a negative one. A stored 31990 is
// mate in 10 plies: at rule50 80 there are 99 - 80 = 19 left, giving 31990 - 3 = 31987; at 95 only
// 4 are left, so it drops to 31753.
TEST(TTValues, FromTable) {
    // clang-format off
    const ValueCase cases[] = {
        {31990, 3, 95, 31753},    // mate beyond the fifty-move horizon
        {31990, 3, 80, 31987},
        {31700, 3, 95, 31697},    // tablebase band: never downgraded
        {31753, 3, 99, 31750},
        {-31990, 3, 95, -31753},
        {-31990, 3, 80, -31987},
        {-31700, 3, 95, -31697},
        {31507, 9, 0, 31507},     // not decisive
        {-31507, 9, 0, -31507},
        {NO_SCORE, 5, 0, NO_SCORE},
        {0, 7, 50, 0},
    };
    // clang-format on
    for (const ValueCase& c : cases)
        EXPECT_EQ(value_from_table(c.stored, c.ply, c.rule50), c.from_table)
            << c.stored << " ply " << c.ply << " rule50 " << c.rule50;
}

TEST(TTValues, ToTableAndRoundTrip) {
    EXPECT_EQ(value_to_table(31507, 5), 31507);
    // 31508 is the first decisive score, so the ply is added: 31508 + 5 = 31513, while 31507 above
    // passes unchanged.
    EXPECT_EQ(value_to_table(31508, 5), 31513);
    EXPECT_EQ(value_to_table(-31508, 5), -31513);
    EXPECT_EQ(value_to_table(MATE_SCORE - 7, 4), MATE_SCORE - 3);

    // Every value a search can store comes back unchanged at the same ply as
    // long as the fifty-move counter leaves room for the mate.
    for (int ply = 0; ply < MAX_SEARCH_PLY; ply += 7)
        for (Value v = -MATE_SCORE + ply; v <= MATE_SCORE - ply; v += 13) {
            const Value stored = value_to_table(v, ply);
            // Even with a counter of 0, a mate more than 99 plies away is lowered on reading, so
            // it cannot round-trip. A stored 31890 is 110 plies from mate and is skipped.
            if (std::abs(stored) > TB_WIN_SCORE && MATE_SCORE - std::abs(stored) > 99)
                continue;  // a mate too far for the fifty-move rule, tested above
            // The loop keeps v within MATE_SCORE - ply, so adding the ply reaches MATE_SCORE at
            // most.
            ASSERT_LE(std::abs(stored), MATE_SCORE);
            ASSERT_EQ(value_from_table(stored, ply, 0), v) << v << " ply " << ply;
        }
}

}  // namespace
}  // namespace Tavrek
