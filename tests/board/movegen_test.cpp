// Generation order, the legality filter and the move predicates.
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/random.h"

namespace Tavrek::Testing {
namespace {

using Generator = ScoredMove* (*)(const Position&, ScoredMove*);

std::vector<std::string> texts(const Position& pos, Generator gen) {
    ScoredMove list[MAX_MOVES];
    std::vector<std::string> out;
    for (ScoredMove *it = list, *end = gen(pos, list); it != end; ++it)
        out.push_back(UCI::format_move(it->move, pos.is_chess960()));
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Positions with pins, checks, castling, en passant and promotions.
const char* const VARIED_FENS[] = {
    START_POSITION,
    KIWIPETE,
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K2Q b - d3 0 1",
    "4k3/8/8/8/1b6/8/3P4/R3K2R w KQ - 0 1",
};

class MoveGeneration : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

TEST_F(MoveGeneration, StartPositionOrder) {
    TestPosition tp(START_POSITION);
    const std::vector<std::string> expected = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                               "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                               "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(texts(tp.pos, generate_legal), expected);
}

TEST_F(MoveGeneration, PromotionsComeQueenFirstCapturesBeforePushes) {
    TestPosition tp("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const auto moves = texts(tp.pos, generate_non_evasions);
    const std::vector<std::string> head(moves.begin(), moves.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "a7a8q", "a7a8r", "a7a8b",
                                              "a7a8n"}));
}

TEST_F(MoveGeneration, CastlingThroughAnAttackedSquareIsGeneratedThenRemoved) {
    // The bishop on c4 attacks f1.
    TestPosition tp("4k3/8/8/8/2b5/8/8/4K2R w K - 0 1");
    EXPECT_TRUE(contains(texts(tp.pos, generate_non_evasions), "e1g1"));
    EXPECT_FALSE(contains(texts(tp.pos, generate_legal), "e1g1"));
}

TEST_F(MoveGeneration, Chess960CastlingRookThatShieldsTheKingCannotCastle) {
    // The b1 rook stands between the king and the a1 rook: castling would
    // take the shield away and leave the king on c1 in check.
    TestPosition tp("7k/8/8/8/8/8/8/rRK5 w B - 0 1", true);
    ASSERT_EQ(tp.pos.castling_rights(), WHITE_OOO);
    EXPECT_FALSE(contains(texts(tp.pos, generate_legal), "c1b1"));
    // Without the enemy rook the same castling is legal.
    TestPosition free("7k/8/8/8/8/8/8/1RK5 w B - 0 1", true);
    EXPECT_TRUE(contains(texts(free.pos, generate_legal), "c1b1"));
}

TEST_F(MoveGeneration, DoubleCheckAllowsOnlyKingMoves) {
    TestPosition tp("4k3/8/8/8/8/5n2/8/R3K2r w Q - 0 1");
    ASSERT_TRUE(more_than_one(tp.pos.checkers()));
    for (const std::string& m : texts(tp.pos, generate_evasions)) EXPECT_EQ(m.substr(0, 2), "e1") << m;
    // d1, f1 and d2 are attacked; each removal moves the last move into its slot.
    EXPECT_EQ(texts(tp.pos, generate_legal), (std::vector<std::string>{"e1f2", "e1e2"}));
}

TEST_F(MoveGeneration, EnPassantExposingTheKingIsRemoved) {
    // King and rook on the fifth rank with the two pawns between them.
    TestPosition tp("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    ASSERT_EQ(tp.pos.en_passant(), make_square(3, 5));
    EXPECT_TRUE(contains(texts(tp.pos, generate_non_evasions), "e5d6"));
    EXPECT_FALSE(contains(texts(tp.pos, generate_legal), "e5d6"));
}

TEST_F(MoveGeneration, EnPassantNeverLeavesAnUnansweredCheck) {
    // Set-up positions may pair an en-passant square with a check that the
    // capture does not answer: a knight check, or a check by another pawn.
    const char* fens[] = {
        "8/8/1n6/3pP3/K7/8/8/7k w - d6 0 1",
        "8/8/8/3pP2p/6K1/8/8/7k w - d6 0 1",
    };
    for (const char* fen : fens) {
        TestPosition tp(fen);
        ASSERT_TRUE(tp.pos.checkers()) << fen;
        EXPECT_FALSE(contains(texts(tp.pos, generate_legal), "e5d6")) << fen;
    }
    // The capture that removes the checking pawn stays.
    TestPosition answer("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
    EXPECT_TRUE(contains(texts(answer.pos, generate_legal), "e4d3"));
}

TEST_F(MoveGeneration, CapturesAndQuietsTogetherAreTheNonEvasions) {
    for (const char* fen : VARIED_FENS) {
        TestPosition tp(fen);
        if (tp.pos.checkers()) continue;
        auto all = texts(tp.pos, generate_non_evasions);
        auto split = texts(tp.pos, generate_captures);
        for (const std::string& q : texts(tp.pos, generate_quiets)) split.push_back(q);
        std::sort(all.begin(), all.end());
        std::sort(split.begin(), split.end());
        EXPECT_EQ(all, split) << fen;
    }
    TestPosition promo("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const auto captures = texts(promo.pos, generate_captures);
    EXPECT_EQ(std::vector<std::string>(captures.begin(), captures.begin() + 5),
              (std::vector<std::string>{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "a7a8q"}));
    EXPECT_EQ(texts(promo.pos, generate_quiets).front(), "a7a8r");
}

// Over the positions of random games: every generated move is pseudo-legal,
// every random code that is accepted as pseudo-legal is generated, and
// gives_check agrees with the checkers after the move.
TEST_F(MoveGeneration, PredicatesAgreeWithGenerationOverRandomGames) {
    Xorshift64Star rng(7);
    for (const char* fen : VARIED_FENS)
        for (int game = 0; game < 6; ++game) {
            TestPosition tp(fen);
            Position& pos = tp.pos;
            for (int ply = 0; ply < 80; ++ply) {
                ScoredMove list[MAX_MOVES];
                ScoredMove* end =
                    pos.checkers() ? generate_evasions(pos, list) : generate_non_evasions(pos, list);
                std::set<Move> generated;
                for (ScoredMove* it = list; it != end; ++it) generated.insert(it->move);
                // In check, the evasion generator leaves king steps onto attacked
                // squares to the legality test; is_pseudo_legal refuses them.
                auto expected = [&](Move code) {
                    if (!generated.count(code)) return false;
                    const bool king_in_check =
                        pos.checkers() && move_from(code) == pos.king_square(pos.side_to_move());
                    return !king_in_check || pos.is_legal(code);
                };
                for (ScoredMove* it = list; it != end; ++it)
                    ASSERT_EQ(pos.is_pseudo_legal(it->move), expected(it->move))
                        << pos.to_fen() << " " << it->move;
                for (int i = 0; i < 300; ++i) {
                    const Move code = Move(rng.next() & 0xFFFF);
                    ASSERT_EQ(pos.is_pseudo_legal(code), expected(code)) << pos.to_fen() << " code " << code;
                }
                // Codes built from the generated moves' squares probe the near misses.
                for (ScoredMove* it = list; it != end; ++it)
                    for (int kind : {NORMAL, PROMOTION, EN_PASSANT, CASTLING}) {
                        const Move code = (it->move & 0x0FFF) | kind;
                        ASSERT_EQ(pos.is_pseudo_legal(code), expected(code)) << pos.to_fen() << " " << code;
                    }

                MoveList legal(pos);
                for (const ScoredMove& sm : legal) {
                    const bool check = pos.gives_check(sm.move);
                    PositionState st;
                    pos.make_move(sm.move, st, check);
                    const bool in_check = (pos.attackers_of(pos.king_square(pos.side_to_move())) &
                                           pos.pieces(opponent(pos.side_to_move()))) != 0;
                    pos.unmake_move(sm.move);
                    ASSERT_EQ(check, in_check)
                        << pos.to_fen() << " " << UCI::format_move(sm.move, pos.is_chess960());
                }
                if (legal.empty()) break;
                tp.states.emplace_back();
                const Move m = legal.begin()[rng.next() % legal.size()].move;
                pos.make_move(m, tp.states.back());
            }
        }
}

TEST_F(MoveGeneration, PseudoLegalRejectsMalformedCodes) {
    TestPosition tp("4k3/P7/8/8/8/8/4P3/4K3 w - - 0 1");
    const Square a7 = make_square(0, 6), a8 = make_square(0, 7), e2 = make_square(4, 1),
                 e3 = make_square(4, 2);
    EXPECT_FALSE(tp.pos.is_pseudo_legal(make_move(a7, a8)));  // promotion coded as a normal move
    EXPECT_TRUE(tp.pos.is_pseudo_legal(make_move<PROMOTION>(a7, a8, QUEEN)));
    EXPECT_FALSE(tp.pos.is_pseudo_legal(make_move(e3, make_square(4, 4))));  // empty origin
    EXPECT_TRUE(tp.pos.is_pseudo_legal(make_move(e2, make_square(4, 3))));
    TestPosition moved("4k3/8/8/8/8/4P3/8/4K3 w - - 0 1");
    EXPECT_TRUE(moved.pos.is_pseudo_legal(make_move(e3, make_square(4, 3))));
    EXPECT_FALSE(moved.pos.is_pseudo_legal(make_move(e3, make_square(4, 4))));  // double step off rank 2
    EXPECT_FALSE(tp.pos.is_pseudo_legal(MOVE_NONE));
    EXPECT_FALSE(tp.pos.is_pseudo_legal(MOVE_NULL));
    EXPECT_FALSE(tp.pos.is_pseudo_legal(make_move(e2, e3) | (1 << 12)));  // stray promotion bits
}

TEST_F(MoveGeneration, GivesCheckByCastlingAndByDiscoveredEnPassant) {
    // After O-O the rook on f1 checks the king on f8.
    TestPosition castle("5k2/8/8/8/8/8/8/4K2R w K - 0 1");
    std::string text = "e1g1";
    EXPECT_TRUE(castle.pos.gives_check(UCI::parse_move(castle.pos, text)));
    // Taking en passant opens the bishop's diagonal to the king on h7.
    TestPosition ep("7k/8/8/4pP2/8/8/1B6/4K3 w - e6 0 1");
    text = "f5e6";
    const Move m = UCI::parse_move(ep.pos, text);
    ASSERT_NE(m, MOVE_NONE);
    EXPECT_TRUE(ep.pos.gives_check(m));
}

}  // namespace
}  // namespace Tavrek::Testing
