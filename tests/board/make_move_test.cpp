// The piece changes and state fields that one move records.
#include <gtest/gtest.h>

#include <string>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/zobrist.h"

namespace Tavrek::Testing {
namespace {

// Plays single moves and compares the piece changes, hash key, castling rights and en-passant
// square left in the position with expected values. The fixture fills the board tables before each
// test, because positions and the expected keys are built from them. Piece changes are read from
// the newest state, so each check has to follow directly after the move it describes.
class MakeMove : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

// The name must be a lower-case file letter and a rank digit, as nothing checks it: "e4" gives
// file 4 and rank 3, square 28.
Square sq(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

// SQ_NONE as the target means that the piece leaves the board, as the origin that it appears
// there.
struct Change {
    Piece piece;
    Square from, to;
};

void expect_changes(const PieceChanges& pc, std::initializer_list<Change> expected) {
    // A failure here leaves only this helper, not the calling test, but it keeps the loop from
    // comparing entries that were not recorded.
    ASSERT_EQ(pc.count, int(expected.size()));
    int i = 0;
    for (const Change& c : expected) {
        EXPECT_EQ(pc.piece[i], c.piece) << "entry " << i;
        EXPECT_EQ(pc.from[i], c.from) << "entry " << i;
        EXPECT_EQ(pc.to[i], c.to) << "entry " << i;
        ++i;
    }
}

TEST_F(MakeMove, PieceChangesOfEachMoveKind) {
    const Piece WP = make_piece(WHITE, PAWN), WK = make_piece(WHITE, KING), WR = make_piece(WHITE, ROOK);
    const Piece WQ = make_piece(WHITE, QUEEN), BN = make_piece(BLACK, KNIGHT), BP = make_piece(BLACK, PAWN);

    TestPosition quiet(START_POSITION);
    ASSERT_TRUE(quiet.play("e2e4"));
    expect_changes(quiet.pos.state()->piece_changes, {{WP, sq("e2"), sq("e4")}});

    TestPosition promo("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(promo.play("a7b8q"));
    // Order matters: pawn off, captured knight off, queen on. The pawn itself is never listed as
    // reaching b8.
    expect_changes(promo.pos.state()->piece_changes,
                   {{WP, sq("a7"), SQ_NONE}, {BN, sq("b8"), SQ_NONE}, {WQ, SQ_NONE, sq("b8")}});
    EXPECT_EQ(promo.pos.piece_on(sq("b8")), WQ);
    EXPECT_EQ(promo.pos.non_pawn_material(WHITE), 2538);
    EXPECT_EQ(promo.pos.non_pawn_material(BLACK), 0);

    TestPosition push("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(push.play("a7a8n"));
    expect_changes(push.pos.state()->piece_changes,
                   {{WP, sq("a7"), SQ_NONE}, {make_piece(WHITE, KNIGHT), SQ_NONE, sq("a8")}});

    TestPosition ep("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    ASSERT_TRUE(ep.play("e5d6"));
    expect_changes(ep.pos.state()->piece_changes, {{WP, sq("e5"), sq("d6")}, {BP, sq("d5"), SQ_NONE}});
    EXPECT_TRUE(ep.pos.empty(sq("d5")));

    // Chess960: king f1 and rook g1 swap places.
    TestPosition c960("4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true);
    ASSERT_TRUE(c960.play("f1g1"));
    expect_changes(c960.pos.state()->piece_changes, {{WK, sq("f1"), sq("g1")}, {WR, sq("g1"), sq("f1")}});
    EXPECT_EQ(c960.pos.piece_on(sq("g1")), WK);
    EXPECT_EQ(c960.pos.piece_on(sq("f1")), WR);
    EXPECT_EQ(c960.pos.castling_rights(), 0);
    // Castling is coded as king square to rook square. Each piece stands on the other's old square
    // here, so unmaking must not let one overwrite the other.
    c960.pos.unmake_move(make_move<CASTLING>(sq("f1"), sq("g1")));
    EXPECT_EQ(c960.pos.to_fen(), "4k3/8/8/8/8/8/8/5KR1 w G - 0 1");

    PositionState st;
    quiet.pos.make_null_move(st);
    EXPECT_EQ(quiet.pos.state()->piece_changes.count, 0);
    EXPECT_EQ(quiet.pos.state()->piece_changes.piece[0], NO_PIECE);
}

TEST_F(MakeMove, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
    TestPosition alone(START_POSITION);
    ASSERT_TRUE(alone.play("e2e4"));
    EXPECT_EQ(alone.pos.en_passant(), SQ_NONE);
    // Equal keys show that a double step no enemy pawn can answer leaves no en-passant trace in
    // the hash, so the position matches the same one set up without it.
    EXPECT_EQ(alone.pos.key(),
              TestPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").pos.key());

    TestPosition beside("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3");
    ASSERT_TRUE(beside.play("e2e4"));
    EXPECT_EQ(beside.pos.en_passant(), sq("e3"));
    ASSERT_TRUE(beside.play("b8c6"));
    EXPECT_EQ(beside.pos.en_passant(), SQ_NONE);
}

TEST_F(MakeMove, CapturingARookRemovesItsCastlingRight) {
    TestPosition tp("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
    const Key before = tp.pos.key();
    ASSERT_TRUE(tp.play("g2h1"));
    EXPECT_EQ(tp.pos.castling_rights(), WHITE_OOO | BLACK_OO | BLACK_OOO);
    const Piece bishop = make_piece(BLACK, BISHOP), rook = make_piece(WHITE, ROOK);
    // All four rights are index 15. Losing White's king-side right, bit 1, leaves 14, so the old
    // castling entry is XORed out and the new one in.
    EXPECT_EQ(tp.pos.key(), before ^ zobrist_side ^ zobrist_piece_square[bishop][sq("g2")] ^
                                zobrist_piece_square[bishop][sq("h1")] ^
                                zobrist_piece_square[rook][sq("h1")] ^ zobrist_castling[15] ^
                                zobrist_castling[14]);
    EXPECT_EQ(tp.pos.rule50(), 0);
    EXPECT_EQ(tp.pos.captured_piece(), rook);
}

TEST_F(MakeMove, KeyAfterMovePredictsQuietAndCaptureKeys) {
    for (const char* fen : {KIWIPETE, "r3k2r/8/8/8/8/8/6b1/R3K2R b - - 5 1"}) {
        TestPosition tp(fen);
        for (const ScoredMove& sm : MoveList(tp.pos)) {
            // Special moves, pawn moves and moves touching a square with a live castling right are
            // left out of the comparison. The second position has no rights, so its king and rook
            // moves and the capture g2h1 are still compared.
            if (move_kind(sm.move) != NORMAL || type_of(tp.pos.moved_piece(sm.move)) == PAWN) continue;
            if (tp.pos.castling_rights() & (tp.pos.castling_rights_mask(move_from(sm.move)) |
                                            tp.pos.castling_rights_mask(move_to(sm.move))))
                continue;
            const Key predicted = tp.pos.key_after_move(sm.move);
            PositionState st;
            tp.pos.make_move(sm.move, st);
            EXPECT_EQ(predicted, tp.pos.key()) << UCI::format_move(sm.move, false);
            tp.pos.unmake_move(sm.move);
        }
    }
    // Past 12 plies without progress the prediction is the adjusted key one ply later.
    TestPosition late("4k3/8/8/8/8/8/8/4K2R w - - 13 40");
    std::string text = "h1h2";
    const Move m = UCI::parse_move(late.pos, text);
    // The counter goes from 13 to 14 with this rook move, so the plain key is not the one to
    // compare with.
    const Key predicted = late.pos.key_after_move(m);
    PositionState st;
    late.pos.make_move(m, st);
    EXPECT_EQ(predicted, late.pos.rule50_adjusted_key());
}

}  // namespace
}  // namespace Tavrek::Testing
