// Repetitions, draws, the cuckoo tables and the null move.
#include <gtest/gtest.h>

#include <string>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/zobrist.h"

namespace Tavrek::Testing {
namespace {

class Draws : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

void play_all(TestPosition& tp, std::initializer_list<const char*> moves) {
    for (const char* m : moves) ASSERT_TRUE(tp.play(m)) << m;
}

TEST_F(Draws, CuckooTablesHoldEveryReversibleMove) {
    EXPECT_EQ(init_cuckoo_tables(), 3668);
    int filled = 0;
    for (int i = 0; i < CUCKOO_SIZE; ++i) {
        if (!cuckoo_moves[i]) continue;
        ++filled;
        const Key k = cuckoo_keys[i];
        EXPECT_TRUE(cuckoo_h1(k) == i || cuckoo_h2(k) == i) << i;
    }
    EXPECT_EQ(filled, 3668);
    // The white knight's g1-f3 difference is found in one of its two slots.
    const Key k = zobrist_piece_square[make_piece(WHITE, KNIGHT)][6] ^
                  zobrist_piece_square[make_piece(WHITE, KNIGHT)][21] ^ zobrist_side;
    const int slot = cuckoo_keys[cuckoo_h1(k)] == k ? cuckoo_h1(k) : cuckoo_h2(k);
    EXPECT_EQ(cuckoo_keys[slot], k);
    EXPECT_EQ(cuckoo_moves[slot], make_move(6, 21));
}

TEST_F(Draws, KnightShuffleRepeatsAtTheFourthPly) {
    TestPosition tp(START_POSITION);
    play_all(tp, {"g1f3", "g8f6", "f3g1"});
    EXPECT_EQ(tp.pos.repetition(), 0);
    EXPECT_TRUE(tp.pos.has_upcoming_repetition(4));   // black's knight can go back
    EXPECT_FALSE(tp.pos.has_upcoming_repetition(2));  // at or before the root: no earlier repetition
    play_all(tp, {"f6g8"});
    EXPECT_EQ(tp.pos.repetition(), 4);
    EXPECT_TRUE(tp.pos.is_draw(5));
    EXPECT_FALSE(tp.pos.is_draw(3));
    EXPECT_TRUE(tp.pos.has_repetition_in_history());
    play_all(tp, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(tp.pos.repetition(), -4);  // third occurrence
    EXPECT_TRUE(tp.pos.is_draw(1));
}

TEST_F(Draws, IrreversibleMoveEndsTheRepetitionWalk) {
    TestPosition tp(START_POSITION);
    play_all(tp, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5", "g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(tp.pos.has_repetition_in_history());
    play_all(tp, {"f6g8"});
    EXPECT_EQ(tp.pos.repetition(), 4);
}

TEST_F(Draws, UpcomingRepetitionNeedsAClearPath) {
    // Black's rook could go back from c8 to a8 only over b8.
    TestPosition clear("r6k/8/8/8/8/8/8/4K3 w - - 0 1");
    play_all(clear, {"e1e2", "a8c8", "e2e1"});
    EXPECT_TRUE(clear.pos.has_upcoming_repetition(10));
    // At or before the root the earlier position must itself have repeated.
    EXPECT_FALSE(clear.pos.has_upcoming_repetition(3));

    TestPosition blocked("rN5k/8/8/8/8/8/8/4K3 w - - 0 1");
    play_all(blocked, {"b8d7", "a8c8", "d7b8"});
    EXPECT_FALSE(blocked.pos.has_upcoming_repetition(10));
}

TEST_F(Draws, FiftyMoveRuleExceptCheckmate) {
    EXPECT_TRUE(TestPosition("4k3/8/8/8/8/8/8/4K2R w - - 100 80").pos.is_draw(1));
    EXPECT_FALSE(TestPosition("4k3/8/8/8/8/8/8/4K2R w - - 99 80").pos.is_draw(1));
    // Mated with the counter at 100: not a draw by that rule.
    EXPECT_FALSE(TestPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80").pos.is_draw(1));
    // In check but with a reply: a draw.
    EXPECT_TRUE(TestPosition("R5k1/5pp1/8/8/8/8/8/6K1 b - - 100 80").pos.is_draw(1));
}

TEST_F(Draws, DrawAfterMove) {
    // A repetition counts only when the earlier position lies after the game
    // start, so this game starts at move 5.
    TestPosition tp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5");
    play_all(tp, {"g1f3", "g8f6", "f3g1"});
    std::string text = "f6g8";
    const Move back = UCI::parse_move(tp.pos, text);
    text = "e7e5";
    const Move other = UCI::parse_move(tp.pos, text);
    const std::string before = tp.pos.to_fen();
    EXPECT_TRUE(tp.pos.draw_after_move(back));
    EXPECT_FALSE(tp.pos.draw_after_move(other));
    EXPECT_EQ(tp.pos.to_fen(), before);

    TestPosition fifty("4k3/8/8/8/8/8/8/4K2R w - - 99 80");
    text = "h1h2";
    EXPECT_TRUE(fifty.pos.draw_after_move(UCI::parse_move(fifty.pos, text)));
    TestPosition mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80");
    text = "a1a8";
    EXPECT_FALSE(mate.pos.draw_after_move(UCI::parse_move(mate.pos, text)));
}

TEST_F(Draws, NullMovePassesTheTurn) {
    TestPosition tp("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    const Key key = tp.pos.key();
    PositionState st;
    tp.pos.make_null_move(st);
    EXPECT_EQ(tp.pos.side_to_move(), WHITE);
    EXPECT_EQ(tp.pos.en_passant(), SQ_NONE);
    EXPECT_EQ(tp.pos.key(), key ^ zobrist_side ^ zobrist_en_passant[4]);
    EXPECT_EQ(tp.pos.plies_from_null(), 0);
    EXPECT_EQ(tp.pos.state()->piece_changes.count, 0);
    EXPECT_EQ(tp.pos.game_ply(),
              TestPosition("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3").pos.game_ply());
    tp.pos.unmake_null_move();
    EXPECT_EQ(tp.pos.key(), key);
    EXPECT_EQ(tp.pos.side_to_move(), BLACK);
}

}  // namespace
}  // namespace Tavrek::Testing
