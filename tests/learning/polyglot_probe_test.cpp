// Probing small book files written by the tests: the binary search, the
// choice of entry, the draw-avoidance retry, damaged entries and the
// translation of book moves into engine moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/random.h"
#include "learning/book_fixture.h"
#include "learning/polyglot_book.h"
#include "learning/polyglot_key.h"
#include "support/temp_tree.h"

namespace Tavrek::Testing {
namespace {

struct WeightedMove {
    std::string uci;
    uint16_t weight;
};

std::vector<PolyglotEntry> entries_of(Key key, const std::vector<WeightedMove>& moves) {
    std::vector<PolyglotEntry> entries;
    for (const WeightedMove& m : moves) entries.push_back({key, book_code(m.uci), m.weight, 0});
    return entries;
}

// A generator state whose next draw gives r with r % modulus == target.
uint64_t state_drawing(uint32_t target, uint32_t modulus) {
    for (uint64_t s = 1;; ++s)
        if (uint32_t(Xorshift64Star(s).next()) % modulus == target) return s;
}

uint64_t state_after_one_draw(uint64_t s) {
    Xorshift64Star rng(s);
    rng.next();
    return rng.state();
}

// White to move with the fifty-move counter at 99: every king move draws at
// once, a pawn move does not.
constexpr const char* FIFTY_MOVE_EDGE = "4k3/8/8/8/8/8/4P3/4K3 w - - 99 80";

class PolyglotProbe : public Test::TempTreeFixture {
protected:
    PolyglotProbe() : TempTreeFixture("polyglot_probe_") {}

    void load(const std::vector<PolyglotEntry>& entries) {
        const std::string path = root() + "/fixture.bin";
        write_file(path, book_bytes(entries));
        EXPECT_EQ(load_book(book_, path), "info string Book loaded: " + path + "\n");
        ASSERT_TRUE(book_.enabled());
    }

    // The legal move of the position written in UCI text.
    static Move move_of(const Position& pos, std::string uci) { return UCI::parse_move(pos, uci); }

    BookRngStateGuard rng_state_guard_;
    PolyglotBook book_;
};

TEST_F(PolyglotProbe, BinarySearchFindsEveryEntryOfTheKeyWhereverItLies) {
    const struct {
        int before, count, after;
    } cases[] = {
        {0, 1, 0},     {0, 1, 1},    {1, 1, 0},    {0, 3, 0},    {4, 1, 4},    {4, 1, 5},        {5, 1, 4},
        {8, 1, 0},     {0, 1, 8},    {9, 1, 9},    {4, 8, 4},    {3, 12, 3},   {0, 12, 0},       {13, 2, 0},
        {100, 1, 100}, {100, 20, 0}, {0, 20, 100}, {1000, 9, 7}, {7, 9, 1000}, {5000, 30, 5000},
    };
    TestPosition tp(START_POSITION);
    const Key key = polyglot_key(tp.pos);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.before << " before, " << c.count << " of the key, " << c.after << " after");
        // Neighbours one below and one above the key catch a search that
        // compares anything but the full 64 bits as unsigned numbers.
        std::vector<PolyglotEntry> entries;
        for (int i = 0; i < c.before; ++i)
            entries.push_back({key - Key(c.before - i), book_code("a2a3"), 1, 0});
        for (int i = 0; i < c.count; ++i) entries.push_back({key, book_code("e2e4"), uint16_t(i + 1), 0});
        for (int i = 0; i < c.after; ++i) entries.push_back({key + Key(i + 1), book_code("h2h3"), 1, 0});
        load(entries);
        EXPECT_EQ(book_.probe(tp.pos, true), move_of(tp.pos, "e2e4"));
        EXPECT_EQ(book_.first_index(), c.before);
        EXPECT_EQ(book_.key_entry_count(), c.count);
        EXPECT_EQ(book_.best_index(), c.before + c.count - 1);
        EXPECT_EQ(book_.weight_sum(), int64_t(c.count) * (c.count + 1) / 2);
    }
}

TEST_F(PolyglotProbe, KeyNotInTheBookGivesNoMoveAndLeavesTheGenerator) {
    const struct { int below, above; } cases[] = {{0, 0}, {0, 20}, {20, 0}, {20, 20}, {3, 3}, {0, 1}, {1, 0}};
    TestPosition tp(START_POSITION);
    const Key key = polyglot_key(tp.pos);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.below << " below, " << c.above << " above");
        std::vector<PolyglotEntry> entries;
        for (int i = 0; i < c.below; ++i)
            entries.push_back({key - Key(c.below - i), book_code("e2e4"), 1, 0});
        for (int i = 0; i < c.above; ++i) entries.push_back({key + Key(i + 1), book_code("e2e4"), 1, 0});
        load(entries);
        book_rng_state = 12345;
        EXPECT_EQ(book_.probe(tp.pos, false), MOVE_NONE);
        EXPECT_EQ(book_.first_index(), -1);
        EXPECT_EQ(book_.key_entry_count(), 0);
        EXPECT_EQ(book_rng_state, 12345u);
    }
}

TEST_F(PolyglotProbe, WeightedChoiceFollowsTheGeneratorState) {
    TestPosition tp(START_POSITION);
    load(entries_of(polyglot_key(tp.pos), {{"e2e4", 10}, {"d2d4", 30}, {"c2c4", 30}}));
    // r mod 70: 0..9 the first entry, 10..39 the second, 40..69 the third.
    const struct {
        uint32_t r;
        const char* move;
    } cases[] = {{0, "e2e4"}, {9, "e2e4"}, {10, "d2d4"}, {39, "d2d4"}, {40, "c2c4"}, {69, "c2c4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "r mod 70 = " << c.r);
        const uint64_t state = state_drawing(c.r, 70);
        book_rng_state = state;
        EXPECT_EQ(book_.probe(tp.pos, false), move_of(tp.pos, c.move));
        EXPECT_EQ(book_rng_state, state_after_one_draw(state));

        // The best entry is the first of the largest weight; the generator
        // still advances once.
        book_rng_state = state;
        EXPECT_EQ(book_.probe(tp.pos, true), move_of(tp.pos, "d2d4"));
        EXPECT_EQ(book_rng_state, state_after_one_draw(state));
    }
}

TEST_F(PolyglotProbe, ZeroWeightsAreNeverDrawnAndAllZeroTakesTheFirst) {
    TestPosition tp(START_POSITION);
    const Key key = polyglot_key(tp.pos);
    const struct {
        std::vector<WeightedMove> moves;
        const char* expected;
    } cases[] = {
        {{{"e2e4", 0}, {"d2d4", 0}, {"c2c4", 0}}, "e2e4"},
        {{{"e2e4", 0}, {"d2d4", 5}, {"c2c4", 0}}, "d2d4"},
        {{{"e2e4", 0}, {"d2d4", 0}, {"c2c4", 1}}, "c2c4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        load(entries_of(key, c.moves));
        for (uint32_t r : {0u, 1u, 4u}) {
            book_rng_state = state_drawing(r, 5);
            EXPECT_EQ(book_.probe(tp.pos, false), move_of(tp.pos, c.expected)) << "r mod 5 = " << r;
        }
    }
}

TEST_F(PolyglotProbe, WeightSumOfManyHeavyEntriesNeedsSixtyFourBits) {
    TestPosition tp(START_POSITION);
    const int count = 32769;  // 32769 * 65535 passes the largest signed 32-bit value
    load(std::vector<PolyglotEntry>(size_t(count), {polyglot_key(tp.pos), book_code("e2e4"), 65535, 0}));
    const int64_t sum = int64_t(count) * 65535;
    for (uint64_t state : {1ULL, 2ULL, 0x9E3779B97F4A7C15ULL}) {
        book_rng_state = state;
        EXPECT_EQ(book_.probe(tp.pos, false), move_of(tp.pos, "e2e4"));
        EXPECT_EQ(book_.weight_sum(), sum);
        const uint64_t r = uint32_t(Xorshift64Star(state).next()) % uint64_t(sum);
        EXPECT_EQ(book_.chosen_index(), int32_t(r / 65535)) << "state " << state;
    }
}

TEST_F(PolyglotProbe, OnlyEntryIsPlayedEvenWhenItDrawsOrWeighsNothing) {
    TestPosition tp(FIFTY_MOVE_EDGE);
    PositionOwner owner;
    tp.pos.set_owner(&owner);
    load(entries_of(polyglot_key(tp.pos), {{"e1d1", 0}}));
    ASSERT_TRUE(tp.pos.draw_after_move(move_of(tp.pos, "e1d1")));
    owner.nodes = 0;
    EXPECT_EQ(book_.probe(tp.pos, false), move_of(tp.pos, "e1d1"));
    EXPECT_EQ(book_.probe(tp.pos, true), move_of(tp.pos, "e1d1"));
    EXPECT_EQ(owner.nodes, 0u) << "no draw test for a key's only entry";
}

TEST_F(PolyglotProbe, ChoiceThatDrawsAtOnceIsReplacedByOneOtherEntry) {
    const struct {
        std::vector<WeightedMove> moves;  // the best (heaviest) entry is the choice
        const char* expected;             // nullptr: no move
    } cases[] = {
        {{{"e2e4", 10}, {"e1d1", 0}}, "e2e4"},                // no draw, no retry
        {{{"e1d1", 10}, {"e2e3", 0}}, "e2e3"},                // first entry draws: the second is tried
        {{{"e2e3", 0}, {"e1f1", 10}}, "e2e3"},                // a later entry draws: the first is tried
        {{{"e1d1", 0}, {"e1f1", 10}}, nullptr},               // both draw
        {{{"e1d1", 10}, {"e1f1", 0}, {"e2e4", 0}}, nullptr},  // only one other entry is tried
        {{{"e1d1", 10}, {"a3a5", 0}}, nullptr},               // the other entry matches no move
    };
    TestPosition tp(FIFTY_MOVE_EDGE);
    const std::string fen = tp.pos.to_fen();
    const Key key = tp.pos.key();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves[0].uci + " " + c.moves[1].uci);
        load(entries_of(polyglot_key(tp.pos), c.moves));
        const Move expected = c.expected ? move_of(tp.pos, c.expected) : MOVE_NONE;
        EXPECT_EQ(book_.probe(tp.pos, true), expected);
        EXPECT_EQ(tp.pos.to_fen(), fen);
        EXPECT_EQ(tp.pos.key(), key);
    }
}

// A colliding or damaged entry may hold a promotion the position cannot play
// or squares no piece moves between. It is never made on the board: the
// probe hands it back unchanged, and the search, finding it among no root
// moves, drops it.
TEST_F(PolyglotProbe, DamagedEntriesAreNeverMadeOnTheBoard) {
    const uint16_t garbage_promotion = uint16_t(7 << 12 | book_code("e2e4"));
    const struct {
        const char* fen;
        std::vector<PolyglotEntry> entries;  // key filled in below
        Move expected;
        uint64_t moves_made;
    } cases[] = {
        {START_POSITION,
         {{0, book_code("e7e8q"), 10, 0}, {0, book_code("e2e4"), 1, 0}},
         make_move<PROMOTION>(make_square(4, 6), make_square(4, 7), QUEEN),
         0},
        {START_POSITION,
         {{0, book_code("e7e8q"), 10, 0}},
         make_move<PROMOTION>(make_square(4, 6), make_square(4, 7), QUEEN),
         0},
        {START_POSITION,
         {{0, garbage_promotion, 10, 0}, {0, book_code("d2d4"), 1, 0}},
         Move(garbage_promotion & 0x0FFF) + 10 * 4096,
         0},
        {START_POSITION, {{0, book_code("a3a5"), 10, 0}, {0, book_code("e2e4"), 1, 0}}, MOVE_NONE, 0},
        // The choice draws; the other entry is a promotion with no pawn to make it.
        {FIFTY_MOVE_EDGE,
         {{0, book_code("e1d1"), 10, 0}, {0, book_code("b7b8n"), 0, 0}},
         make_move<PROMOTION>(make_square(1, 6), make_square(1, 7), KNIGHT),
         1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen);
        PositionOwner owner;
        tp.pos.set_owner(&owner);
        for (PolyglotEntry& e : c.entries) e.key = polyglot_key(tp.pos);
        load(c.entries);
        const std::string fen = tp.pos.to_fen();
        EXPECT_EQ(book_.probe(tp.pos, true), c.expected);
        EXPECT_EQ(owner.nodes, c.moves_made) << "moves made on the board";
        EXPECT_EQ(tp.pos.to_fen(), fen);
    }
}

TEST(PolyglotMove, EveryKindOfBookMoveBecomesTheEngineMove) {
    auto sq = [](const char* s) { return make_square(s[0] - 'a', s[1] - '1'); };
    const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* castling_black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const char* promotion = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const struct {
        const char* fen;
        const char* book_move;
        Move expected;
    } cases[] = {
        {START_POSITION, "e2e4", make_move(sq("e2"), sq("e4"))},
        {START_POSITION, "g1f3", make_move(sq("g1"), sq("f3"))},
        {START_POSITION, "e2e5", MOVE_NONE},
        {START_POSITION, "e3e4", MOVE_NONE},
        // Castling is the king taking its own rook in both codings; the
        // king's two-square step is not a castling code.
        {castling, "e1h1", make_move<CASTLING>(sq("e1"), sq("h1"))},
        {castling, "e1a1", make_move<CASTLING>(sq("e1"), sq("a1"))},
        {castling, "e1g1", MOVE_NONE},
        {castling_black, "e8h8", make_move<CASTLING>(sq("e8"), sq("h8"))},
        {castling_black, "e8a8", make_move<CASTLING>(sq("e8"), sq("a8"))},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", make_move<EN_PASSANT>(sq("e5"), sq("d6"))},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", make_move<EN_PASSANT>(sq("e4"), sq("d3"))},
        {promotion, "a7a8q", make_move<PROMOTION>(sq("a7"), sq("a8"), QUEEN)},
        {promotion, "a7a8r", make_move<PROMOTION>(sq("a7"), sq("a8"), ROOK)},
        {promotion, "a7a8b", make_move<PROMOTION>(sq("a7"), sq("a8"), BISHOP)},
        {promotion, "a7b8n", make_move<PROMOTION>(sq("a7"), sq("b8"), KNIGHT)},
        // A promotion code is taken as it stands, without asking the position.
        {START_POSITION, "e7e8q", make_move<PROMOTION>(sq("e7"), sq("e8"), QUEEN)},
        // A pinned piece's move is not legal.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", MOVE_NONE},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen);
        EXPECT_EQ(PolyglotBook::to_engine_move(tp.pos, book_code(c.book_move)), c.expected)
            << c.fen << " " << c.book_move;
    }
}

}  // namespace
}  // namespace Tavrek::Testing
