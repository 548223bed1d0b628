// Attack tables against an independent ray walk, and the geometry tables.
#include "board/bitboard.h"

#include <gtest/gtest.h>

#include "board/board_test_env.h"
#include "board/random.h"

namespace Tavrek::Testing {
namespace {

// Expects a two-character name in lower case and does not check it: "e4" becomes file 4, rank 3.
Square sq(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= square_bb(sq(n));
    return b;
}

// Ray walk on file/rank coordinates, written without the safe-step rule.
Bitboard ray_attacks(PieceType pt, Square s, Bitboard occupied) {
    static constexpr int rook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int bishop[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // Any type other than ROOK walks the diagonals, so queen attacks have to be built from two
    // calls.
    const auto& dirs = pt == ROOK ? rook : bishop;
    Bitboard attacks = 0;
    for (const auto& d : dirs)
        for (int f = file_of(s) + d[0], r = rank_of(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += d[0], r += d[1]) {
            // Added before the occupancy test, so the first blocker counts as attacked whatever
            // its colour.
            attacks |= square_bb(make_square(f, r));
            if (occupied & square_bb(make_square(f, r))) break;
        }
    return attacks;
}

class BitboardTables : public ::testing::Test {
protected:
    // Runs before each test, but the tables are built only the first time.
    void SetUp() override { init_board_tables(); }
};

TEST_F(BitboardTables, SliderLookupEqualsRayWalkForEveryRelevantOccupancy) {
    for (PieceType pt : {ROOK, BISHOP}) {
        const SliderMagic* records = pt == ROOK ? rook_magics : bishop_magics;
        for (Square s = 0; s < 64; ++s) {
            const Bitboard mask = records[s].mask;
            Bitboard b = 0;
            // Visits every subset of the mask, starting with the empty one, which is why the test
            // comes at the end. For a mask of binary 101 the values of b run 000, 001, 100, 101
            // and back to 000.
            do {
                ASSERT_EQ(piece_attacks(pt, s, b), ray_attacks(pt, s, b)) << "type " << pt << " square " << s;
                b = (b - mask) & mask;
            } while (b);
        }
    }
}

TEST_F(BitboardTables, LookupIgnoresSquaresOutsideTheMask) {
    // The fixed seed makes a failure repeatable.
    Xorshift64Star rng(99);
    for (int i = 0; i < 20000; ++i) {
        const Square s = Square(rng.next() & 63);
        // ANDing two random words leaves about a quarter of the squares occupied. Edge squares and
        // s itself may be among them, and these must not disturb the lookup.
        const Bitboard occupied = rng.next() & rng.next();
        ASSERT_EQ(piece_attacks<ROOK>(s, occupied), ray_attacks(ROOK, s, occupied));
        ASSERT_EQ(piece_attacks<BISHOP>(s, occupied), ray_attacks(BISHOP, s, occupied));
        ASSERT_EQ(piece_attacks<QUEEN>(s, occupied),
                  ray_attacks(ROOK, s, occupied) | ray_attacks(BISHOP, s, occupied));
    }
}

TEST_F(BitboardTables, BlocksAreContiguousAndSizedByTheirMasks) {
    for (PieceType pt : {ROOK, BISHOP}) {
        const SliderMagic* records = pt == ROOK ? rook_magics : bishop_magics;
        const Bitboard* table = pt == ROOK ? rook_attack_table : bishop_attack_table;
        size_t total = 0;
        for (Square s = 0; s < 64; ++s) {
            // Each square's block begins where the previous one ends, so a gap or an overlap shows
            // up at the first square affected.
            EXPECT_EQ(records[s].attacks, table + total);
            EXPECT_EQ(records[s].shift, uint32_t(64 - popcount(records[s].mask)));
            // One entry per subset of the mask: the 12 squares of a rook on a1 take 4096 entries
            // and a shift of 52.
            total += size_t(1) << popcount(records[s].mask);
        }
        EXPECT_EQ(total, size_t(pt == ROOK ? ROOK_TABLE_SIZE : BISHOP_TABLE_SIZE));
    }
    // The far ends a8 and h1 are left out, because a blocker on the last square of a ray does not
    // change the attacks.
    EXPECT_EQ(rook_magics[sq("a1")].mask,
              squares({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
    // Five squares on the d-file (d2, d3, d5, d6, d7) and five on the fourth rank (b, c, e, f, g).
    EXPECT_EQ(popcount(rook_magics[sq("d4")].mask), 10);
}

#ifndef USE_PEXT
TEST_F(BitboardTables, MagicSearchFromTheFixedSeedsIsReproducible) {
    // Running the search again must find the same multipliers.
    static Bitboard table[ROOK_TABLE_SIZE];
    // Separate storage leaves the shared tables untouched for comparison; static keeps these large
    // arrays off the stack.
    static SliderMagic records[64];
    init_slider_magics(ROOK, table, records);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(records[s].magic, rook_magics[s].magic) << s;
    // Requires at least 6 set bits in the top byte of mask times multiplier.
    EXPECT_GE(popcount((rook_magics[0].mask * rook_magics[0].magic) >> 56), 6);
}
#endif

TEST_F(BitboardTables, BetweenAndLineSets) {
    for (Square s = 0; s < 64; ++s) {
        // The between set leaves out its first square and includes its second, so a square paired
        // with itself yields that square, while its line is empty.
        EXPECT_EQ(between_squares[s][s], square_bb(s));
        EXPECT_EQ(line_through[s][s], 0u);
    }
    EXPECT_EQ(between_squares[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(line_through[sq("a1")][sq("h8")], squares({"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
    // A line runs from edge to edge, so any two squares on the same diagonal give the same set.
    EXPECT_EQ(line_through[sq("c3")][sq("e5")], line_through[sq("a1")][sq("h8")]);
    // For squares that share no line, the between set still holds the target, so code that uses it
    // must not expect an empty set.
    EXPECT_EQ(between_squares[sq("a1")][sq("b3")], square_bb(sq("b3")));
    EXPECT_EQ(line_through[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(between_squares[sq("e1")][sq("e4")], squares({"e2", "e3", "e4"}));
    EXPECT_EQ(line_through[sq("e1")][sq("e4")], file_bb(4));
}

TEST_F(BitboardTables, StepAttacksStopAtTheEdges) {
    EXPECT_EQ(empty_board_attacks[KING][sq("h1")], squares({"g1", "g2", "h2"}));
    EXPECT_EQ(empty_board_attacks[KNIGHT][sq("a1")], squares({"b3", "c2"}));
    EXPECT_EQ(empty_board_attacks[KNIGHT][sq("h8")], squares({"g6", "f7"}));
    // A pawn on the edge file attacks one square; an attack that wrapped round to the a-file would
    // fail here.
    EXPECT_EQ(pawn_attacks[WHITE][sq("h2")], square_bb(sq("g3")));
    EXPECT_EQ(pawn_attacks[BLACK][sq("a7")], square_bb(sq("b6")));
    // A white pawn on the last rank has nowhere to attack, and the table must hold an empty set
    // there.
    EXPECT_EQ(pawn_attacks[WHITE][sq("d8")], 0u);
    EXPECT_EQ(empty_board_attacks[ROOK][sq("a1")], (FILE_A_BB | RANK_1_BB) & ~square_bb(sq("a1")));
    // Pawn attacks depend on colour, which this call does not receive; pawn_attacks holds them.
    EXPECT_EQ(piece_attacks(PAWN, sq("e4"), 0), 0u);
    EXPECT_EQ(square_distance[sq("a1")][sq("h8")], 7);
    // The distance is the larger of the file and rank differences: 1 and 2 give 2.
    EXPECT_EQ(square_distance[sq("b2")][sq("c4")], 2);
}

}  // namespace
}  // namespace Tavrek::Testing
