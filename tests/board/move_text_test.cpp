// Move text in and out.
#include "board/move_text.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_test_env.h"
#include "board/movegen.h"

namespace Tavrek::Testing {
namespace {

// Checks that moves are written as coordinate text and that such text is matched to a legal move
// of the given position, with MOVE_NONE as the answer when none fits. Castling is the case where
// the text depends on the Chess960 flag, so writer, parser and position must agree on it.
class MoveText : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

TEST_F(MoveText, FormatsSpecialCodes) {
    EXPECT_EQ(UCI::format_move(MOVE_NONE, false), "(none)");
    EXPECT_EQ(UCI::format_move(MOVE_NULL, false), "0000");
    EXPECT_EQ(UCI::format_move(make_move(12, 28), false), "e2e4");
    EXPECT_EQ(UCI::format_move(make_move<PROMOTION>(52, 60, QUEEN), false), "e7e8q");
    EXPECT_EQ(UCI::format_move(make_move<PROMOTION>(52, 61, KNIGHT), false), "e7f8n");
    // The move holds the rook's square as its target (4 to 7 is e1 to h1). Standard text shows the
    // king's destination g1 instead, Chess960 text the rook's square.
    EXPECT_EQ(UCI::format_move(make_move<CASTLING>(4, 7), false), "e1g1");
    EXPECT_EQ(UCI::format_move(make_move<CASTLING>(4, 7), true), "e1h1");
    EXPECT_EQ(UCI::format_move(make_move<CASTLING>(60, 56), false), "e8c8");
    EXPECT_EQ(UCI::format_move(make_move<CASTLING>(60, 56), true), "e8a8");
}

TEST_F(MoveText, ParsesPromotionLetterInEitherCase) {
    TestPosition tp("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    // The parser lowers the promotion letter in the caller's own string, so the text has to be a
    // variable that can be changed.
    std::string upper = "b7b8Q";
    const Move m = UCI::parse_move(tp.pos, upper);
    EXPECT_EQ(m, make_move<PROMOTION>(49, 57, QUEEN));
    EXPECT_EQ(upper, "b7b8q");
    std::string knight = "b7b8n";
    EXPECT_EQ(UCI::parse_move(tp.pos, knight), make_move<PROMOTION>(49, 57, KNIGHT));
    std::string bare = "b7b8";
    EXPECT_EQ(UCI::parse_move(tp.pos, bare), MOVE_NONE);
}

TEST_F(MoveText, CastlingTextDependsOnTheChess960Flag) {
    const char* fen = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
    TestPosition standard(fen, false), c960(fen, true);
    std::string text = "e1g1";
    EXPECT_EQ(UCI::parse_move(standard.pos, text), make_move<CASTLING>(4, 7));
    text = "e1h1";
    EXPECT_EQ(UCI::parse_move(standard.pos, text), MOVE_NONE);
    text = "e1g1";
    EXPECT_EQ(UCI::parse_move(c960.pos, text), MOVE_NONE);  // no castling rook on g1
    text = "e1h1";
    EXPECT_EQ(UCI::parse_move(c960.pos, text), make_move<CASTLING>(4, 7));
    text = "e1a1";
    EXPECT_EQ(UCI::parse_move(c960.pos, text), make_move<CASTLING>(4, 0));
}

TEST_F(MoveText, EveryLegalMoveReadsBackFromItsText) {
    for (const char* fen : {KIWIPETE, "r1k1r3/8/8/8/8/8/8/R1K1R3 w EAea - 0 1"})
        for (bool chess960 : {false, true}) {
            // The same flag sets up the position and formats the move; with different flags,
            // castling text would not read back.
            TestPosition tp(fen, chess960);
            for (const ScoredMove& sm : MoveList(tp.pos)) {
                std::string text = UCI::format_move(sm.move, chess960);
                EXPECT_EQ(UCI::parse_move(tp.pos, text), sm.move) << fen << " " << text;
            }
        }
    TestPosition tp(START_POSITION);
    // Covers an impossible pawn step, a move of the side not to move, wrong lengths and squares
    // off the board.
    for (const char* bad : {"e2e5", "e7e5", "", "e2", "e2e4e", "zz99"}) {
        std::string text = bad;
        EXPECT_EQ(UCI::parse_move(tp.pos, text), MOVE_NONE) << bad;
    }
}

}  // namespace
}  // namespace Tavrek::Testing
