// Keys, FEN in and out, and the incremental state of make/unmake over random games.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/bitboard.h"
#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/random.h"
#include "board/zobrist.h"

namespace Tavrek::Testing {
namespace {

class PositionTest : public ::testing::Test {
protected:
    // Some tests read the tables or set up a bare Position without a TestPosition, so the tables
    // are filled before every test body.
    void SetUp() override { init_board_tables(); }
};

TEST_F(PositionTest, ZobristTablesHoldTheFixedGeneratorOutputs) {
    // These constants pin both the generator and the order in which the tables are filled. A
    // change in either alters every position key, including the start position key expected in the
    // next test.
    EXPECT_EQ(zobrist_piece_square[make_piece(WHITE, PAWN)][0], 0x083610FB1CD7C6A5ULL);
    EXPECT_EQ(zobrist_piece_square[make_piece(WHITE, PAWN)][1], 0xA37F944BE9DFC323ULL);
    EXPECT_EQ(zobrist_piece_square[make_piece(WHITE, PAWN)][2], 0xF6ABBE2515A93CBBULL);
    EXPECT_EQ(zobrist_piece_square[make_piece(WHITE, KING)][63], 0x9655C388016C3FE2ULL);
    EXPECT_EQ(zobrist_piece_square[make_piece(BLACK, PAWN)][0], 0xA38152E5792C41DDULL);
    EXPECT_EQ(zobrist_piece_square[make_piece(BLACK, KING)][63], 0x2FE9A4D5AA8D43F6ULL);
    EXPECT_EQ(zobrist_en_passant[0], 0x7D56D658294A9988ULL);
    EXPECT_EQ(zobrist_castling[WHITE_OO], 0x67E85E44A0C80F99ULL);
    EXPECT_EQ(zobrist_side, 0x4416F6191E3975A5ULL);
    EXPECT_EQ(zobrist_no_pawns, 0x0C6F19A61656271DULL);
    // Piece types run from 1 to 6 in each colour's block of eight, so these four rows belong to no
    // piece and must not affect a key.
    for (int row : {0, 7, 8, 15})
        for (Square s = 0; s < 64; ++s) EXPECT_EQ(zobrist_piece_square[row][s], 0u);
    EXPECT_EQ(zobrist_castling[0], 0u);
    // The key of a set of rights is the XOR of its single rights, so the key of all four can be
    // built from entries 1, 2, 4 and 8.
    EXPECT_EQ(zobrist_castling[15],
              zobrist_castling[1] ^ zobrist_castling[2] ^ zobrist_castling[4] ^ zobrist_castling[8]);
}

TEST_F(PositionTest, StartPositionKeyAndFields) {
    TestPosition tp(START_POSITION);
    const Position& pos = tp.pos;
    EXPECT_EQ(pos.rule50_adjusted_key(), 0xb4d30cd15a43432dULL);
    EXPECT_EQ(pos.to_fen(), START_POSITION);
    EXPECT_EQ(pos.game_ply(), 0);
    EXPECT_EQ(pos.castling_rights(), ANY_CASTLING);
    EXPECT_EQ(pos.count(WHITE, PAWN), 8);
    // The ALL_PIECES slot of a colour holds the total of that side's pieces, here 8 pawns and 8
    // others.
    EXPECT_EQ(pos.count(make_piece(WHITE, ALL_PIECES)), 16);
    EXPECT_EQ(pos.count_all(), 32);
    // Two each of three kinds of piece and one queen, with pawns and king left out: 1562 + 1650 +
    // 2552 + 2538 = 8302.
    EXPECT_EQ(pos.non_pawn_material(WHITE), 2 * 781 + 2 * 825 + 2 * 1276 + 2538);
    // Squares count from a1 = 0 along the ranks, so e8 is 7 x 8 + 4 = 60.
    EXPECT_EQ(pos.king_square(BLACK), 60);
    EXPECT_EQ(pos.checkers(), 0u);
    EXPECT_EQ(pos.en_passant(), SQ_NONE);
}

TEST_F(PositionTest, FenRoundTrips) {
    // All of these are already in the form to_fen writes, which the text comparison needs: the f6
    // square stays because the e5 pawn can capture there. In the last one, move 120 with Black to
    // move is stored as ply 2 x 119 + 1 = 239 and must turn back into 120.
    const char* fens[] = {
        START_POSITION,
        KIWIPETE,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "4k3/8/8/8/8/8/8/4K3 b - - 57 120",
    };
    for (const char* fen : fens) EXPECT_EQ(TestPosition(fen).pos.to_fen(), fen);
}

// Only the twelve letters place a piece. A NUL byte is a stray character like
// any other, skipped, though a search of the letter string finds its end.
TEST_F(PositionTest, OnlyThePieceLettersPlacePieces) {
    // The letters stand in the order of the piece types, so index + 1 is the type: 'N' at index 1
    // gives 2. Searching a std::string does not see its terminating NUL, so code 0 is expected to
    // give NO_PIECE.
    const std::string white = "PNBRQK", black = "pnbrqk";
    for (int code = -128; code < 128; ++code) {
        const char c = char(code);
        Piece expected = NO_PIECE;
        if (white.find(c) != std::string::npos) expected = make_piece(WHITE, PieceType(1 + white.find(c)));
        if (black.find(c) != std::string::npos) expected = make_piece(BLACK, PieceType(1 + black.find(c)));
        EXPECT_EQ(piece_from_letter(c), expected) << code;
    }

    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes inside the strings. A plain C string would end at the first
    // one and the reader would not see the rest of the FEN.
    const std::pair<std::string, const char*> cases[] = {
        {"4k3/8/8/8/8/8/8/4K\0\0\0 w - - 0 1"s, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        // split, or the 3 would be read as part of the escape
        {"4k\0\0\0"
         "3/8/8/8/8/8/8/4K3 w - - 0 1"s,
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& [text, plain] : cases) {
        const TestPosition read(text);
        EXPECT_EQ(read.pos.to_fen(), plain) << plain;
        // Counts the occupied squares directly, so a stray piece would show even if the text came
        // out right.
        EXPECT_EQ(popcount(read.pos.pieces()), 2) << plain;
    }
}

TEST_F(PositionTest, EnPassantSquareKeptOnlyWhenACaptureIsPossible) {
    // No black pawn stands on d4 or f4, so nothing can capture on e3. In the second position the
    // d4 pawn can.
    TestPosition none("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(none.pos.en_passant(), SQ_NONE);
    EXPECT_EQ(none.pos.to_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    TestPosition kept("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(kept.pos.en_passant(), make_square(4, 2));
    // Between the two positions a black pawn has moved from d7 to d4 and the e-file en-passant
    // square has appeared, so exactly these three terms separate the keys. Files and ranks passed
    // to make_square start at 0.
    EXPECT_EQ(kept.pos.key(), none.pos.key() ^ zobrist_en_passant[4] ^
                                  zobrist_piece_square[make_piece(BLACK, PAWN)][make_square(3, 6)] ^
                                  zobrist_piece_square[make_piece(BLACK, PAWN)][make_square(3, 3)]);
}

TEST_F(PositionTest, GamePlyFromTheMoveNumber) {
    // Move number 0 reads like move 1. Missing counters also mean move 1, which is ply 1 with
    // Black to move, and move 10 for Black is 2 x 9 + 1 = 19.
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 0").pos.game_ply(), 0);
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/4K3 b - -").pos.game_ply(), 1);
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/4K3 b - - 3 10").pos.game_ply(), 19);
}

TEST_F(PositionTest, Chess960CastlingLetters) {
    const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1";
    TestPosition c960(fen, true);
    EXPECT_EQ(c960.pos.to_fen(), fen);
    EXPECT_EQ(c960.pos.castling_rook_square(WHITE_OO), make_square(7, 0));
    EXPECT_EQ(c960.pos.castling_rook_square(BLACK_OOO), make_square(0, 7));
    // File letters are read in standard chess too, but come back out as KQkq.
    EXPECT_EQ(TestPosition(fen, false).pos.to_fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");

    // "K" takes the outermost rook, a file letter names an inner one.
    TestPosition outer("1r2k1rr/8/8/8/8/8/8/1R2K1RR w KQkq - 0 1", true);
    EXPECT_EQ(outer.pos.to_fen(), "1r2k1rr/8/8/8/8/8/8/1R2K1RR w HBhb - 0 1");
    TestPosition inner("1r2k1rr/8/8/8/8/8/8/1R2K1RR w Gg - 0 1", true);
    EXPECT_EQ(inner.pos.castling_rook_square(WHITE_OO), make_square(6, 0));
    // The king goes from e1 to g1 and the rook from g1 to f1. The path leaves out the squares of
    // the castling king and rook themselves, so only f1 has to be empty.
    EXPECT_EQ(inner.pos.castling_path(WHITE_OO), square_bb(make_square(5, 0)));
}

// A standard right belongs to the corner rook; the same board in Chess960
// finds its rooks by the search.
TEST_F(PositionTest, StandardCastlingRightsNeedTheCornerRook) {
    const char* fen = "r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1";
    TestPosition standard(fen);
    EXPECT_EQ(standard.pos.castling_rights(), BLACK_OO | BLACK_OOO);
    EXPECT_EQ(standard.pos.to_fen(), "r3k2r/8/8/8/8/8/8/1R2K1R1 w kq - 0 1");
    // With no right tied to the rook on g1, a move from or to that square clears nothing.
    EXPECT_EQ(standard.pos.castling_rights_mask(make_square(6, 0)), 0);
    EXPECT_EQ(MoveList(standard.pos).size(), 24u);

    TestPosition c960(fen, true);
    EXPECT_EQ(c960.pos.castling_rights(), ANY_CASTLING);
    EXPECT_EQ(c960.pos.castling_rook_square(WHITE_OO), make_square(6, 0));
    EXPECT_EQ(c960.pos.castling_rook_square(WHITE_OOO), make_square(1, 0));
    // The two extra moves compared with the standard reading are White's two castlings.
    EXPECT_EQ(MoveList(c960.pos).size(), 26u);

    // The king off its e-file square holds no standard right either.
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1").pos.castling_rights(), 0);
}

// Text the check lets through reads as its plain form: counters held within
// the reader's limits, an en-passant square where no capture can be none, a
// castling letter given twice once, words after the move number unread.
TEST_F(PositionTest, LenientTextReadsAsItsPlainForm) {
    // A number of twenty nines does not fit in 64 bits, whose maximum is about 1.8 x 10^19, so the
    // reader must hold it at its limit and not let it wrap. A counter such as 152, past the
    // fifty-move mark but below that limit, is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 152 77", "4k3/8/8/8/8/8/8/4K2R w K - 152 77"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999 1", "4k3/8/8/8/8/8/8/4K2R w K - 100000 1"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 99999999999999999999", "4k3/8/8/8/8/8/8/4K2R w K - 0 100000000"},
        {"4k3/8/8/8/8/8/8/4K2R w K e3 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"4k3/8/8/8/8/8/8/4K2R w K e4 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQKQkqkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1 bm Rh8+;", "6k1/8/8/8/8/8/8/4K2R w K - 0 1"},
    };
    for (const auto& [text, plain] : cases) {
        const TestPosition read(text), expected(plain);
        EXPECT_EQ(read.pos.to_fen(), plain) << text;
        EXPECT_EQ(read.pos.rule50_adjusted_key(), expected.pos.rule50_adjusted_key()) << text;
        EXPECT_EQ(read.pos.game_ply(), expected.pos.game_ply()) << text;
    }
    // Ties the 100000 written out in the table to the named constant.
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999 1").pos.rule50(), RULE50_LIMIT);
}

// Moves carry the fifty-move counter no further than the reader takes it, so
// the text of every position reached reads back with its key.
TEST_F(PositionTest, FiftyMoveCounterStopsAtItsLimit) {
    // Starting two below the limit, the four quiet moves give 99999, then 100000 three times, so
    // both reaching the limit and staying on it are covered.
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R w - - " + std::to_string(RULE50_LIMIT - 2) + " 1");
    Position& pos = tp.pos;
    for (std::string move : {"h1h2", "e8d8", "h2h1", "d8e8"}) {
        const Move m = UCI::parse_move(pos, move);
        ASSERT_NE(m, MOVE_NONE) << move;
        // Taken before the move is made, this prediction has to apply the same cap as make_move,
        // or the two adjusted keys may differ.
        const Key predicted = pos.key_after_move(m);
        ASSERT_TRUE(tp.play(move));
        EXPECT_LE(pos.rule50(), RULE50_LIMIT);
        EXPECT_EQ(pos.rule50_adjusted_key(), predicted) << move;
        EXPECT_EQ(TestPosition(pos.to_fen()).pos.rule50_adjusted_key(), pos.rule50_adjusted_key()) << move;
        EXPECT_TRUE(pos.is_draw(0));
    }
    EXPECT_EQ(pos.rule50(), RULE50_LIMIT);
    PositionState st;
    // A null move also advances the counter and must respect the limit.
    pos.make_null_move(st);
    EXPECT_EQ(pos.rule50(), RULE50_LIMIT);
    pos.unmake_null_move();
}

TEST_F(PositionTest, Rule50AdjustedKeyChangesEveryEightPlies) {
    const Key plain = TestPosition("4k3/8/8/8/8/8/8/4K2R w - - 0 40").pos.key();
    auto adjusted = [](int r50) {
        return TestPosition("4k3/8/8/8/8/8/8/4K2R w - - " + std::to_string(r50) + " 40")
            .pos.rule50_adjusted_key();
    };
    // The counter enters the key from 14 on, in steps of (counter - 14) / 8 rounded down: 14 and
    // 21 give step 0 and share a key, 22 gives step 1 and adds the second constant once.
    EXPECT_EQ(adjusted(13), plain);
    EXPECT_EQ(adjusted(14), plain ^ 0x14057B7EF767814FULL);
    EXPECT_EQ(adjusted(21), plain ^ 0x14057B7EF767814FULL);
    EXPECT_EQ(adjusted(22), plain ^ (0x14057B7EF767814FULL + 0x5851F42D4C957F2DULL));
}

TEST_F(PositionTest, FlipTwiceGivesTheSameText) {
    TestPosition tp("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    tp.pos.flip_colours();
    // Checking the text in between rules out a flip that does nothing. Ranks, colours, side to
    // move and the en-passant square are mirrored, while files and the move number stay.
    EXPECT_EQ(tp.pos.to_fen(), "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3");
    tp.pos.flip_colours();
    EXPECT_EQ(tp.pos.to_fen(), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
}

TEST_F(PositionTest, MaterialCodePositions) {
    PositionState st;
    Position pos;
    // The side named first goes to the given colour and stands on the second rank, the other side
    // on the seventh. Passing BLACK swaps the colours but not the squares, and White is to move in
    // both cases.
    EXPECT_EQ(pos.set_from_material("KRPvKR", WHITE, &st).to_fen(), "8/kr6/8/8/8/8/KRP5/8 w - - 0 10");
    EXPECT_EQ(pos.set_from_material("KRPvKR", BLACK, &st).to_fen(), "8/KR6/8/8/8/8/krp5/8 w - - 0 10");
    EXPECT_EQ(pos.set_from_material("KQvK", WHITE, &st).to_fen(), "8/k7/8/8/8/8/KQ6/8 w - - 0 10");
    // The material key depends on the counts only.
    PositionState st2;
    // The same material on other squares and with the other side to move, to be compared with the
    // KQvK position that pos holds last.
    Position other;
    other.set_from_fen("8/8/3k4/8/8/1Q6/8/5K2 b - - 0 1", false, &st2, nullptr);
    EXPECT_EQ(pos.material_key(), other.material_key());
}

// Everything make_move keeps incrementally, compared with a fresh set-up.
void expect_state_matches_fresh(const Position& pos, const std::string& context) {
    // The fresh position knows only what the FEN carries. An en-passant square that make_move kept
    // but the reader would drop therefore shows up as a key difference here.
    PositionState st;
    Position fresh;
    fresh.set_from_fen(pos.to_fen(), pos.is_chess960(), &st, nullptr);
    // A failed ASSERT leaves only this helper, so the caller has to test HasFatalFailure to stop
    // its own loop.
    ASSERT_EQ(pos.key(), fresh.key()) << context;
    ASSERT_EQ(pos.pawn_key(), fresh.pawn_key()) << context;
    ASSERT_EQ(pos.material_key(), fresh.material_key()) << context;
    ASSERT_EQ(pos.non_pawn_material(WHITE), fresh.non_pawn_material(WHITE)) << context;
    ASSERT_EQ(pos.non_pawn_material(BLACK), fresh.non_pawn_material(BLACK)) << context;
    ASSERT_EQ(pos.checkers(), fresh.checkers()) << context;
    for (Color c : {WHITE, BLACK}) {
        ASSERT_EQ(pos.blockers_for_king(c), fresh.blockers_for_king(c)) << context;
        ASSERT_EQ(pos.pinners(c), fresh.pinners(c)) << context;
    }
    for (int pt = PAWN; pt <= KING; ++pt)
        ASSERT_EQ(pos.check_squares(PieceType(pt)), fresh.check_squares(PieceType(pt))) << context;
    // Runs over all sixteen codes, so the per-colour totals are compared along with the twelve
    // pieces.
    for (Piece p = 0; p < 16; ++p) ASSERT_EQ(pos.count(p), fresh.count(p)) << context;
}

struct Snapshot {
    std::string fen;
    Key key;
    // The address is compared, not the contents: unmake_move must return to the very state object
    // that was current before the move.
    const PositionState* state;
    int ply;
    Bitboard by_type[8];
};

Snapshot snapshot(const Position& pos) {
    Snapshot s{pos.to_fen(), pos.key(), pos.state(), pos.game_ply(), {}};
    for (int pt = 0; pt < 8; ++pt) s.by_type[pt] = pos.pieces(PieceType(pt));
    return s;
}

TEST_F(PositionTest, RandomGamesKeepIncrementalStateAndUnmakeRestoresIt) {
    const std::pair<const char*, bool> starts[] = {
        {START_POSITION, false},
        {KIWIPETE, false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
        {"2r1kr2/8/8/8/8/8/8/1R2K1R1 w GBfc - 0 1", true},
    };
    // A fixed seed makes a failure repeatable. One generator serves all games, so games from the
    // same start can differ.
    Xorshift64Star rng(2024);
    for (const auto& [fen, chess960] : starts)
        for (int game = 0; game < 20; ++game) {
            TestPosition tp(fen, chess960);
            Position& pos = tp.pos;
            std::vector<Snapshot> before;
            std::vector<Move> played;
            for (int ply = 0; ply < 120; ++ply) {
                MoveList legal(pos);
                if (legal.empty()) break;
                const Move m = legal.begin()[rng.next() % legal.size()].move;
                // Pushed together with the move, before it is made, so the last entries of both
                // vectors belong to the same ply while unwinding.
                before.push_back(snapshot(pos));
                played.push_back(m);
                // The new state must exist before make_move links it to the current one, and
                // earlier states must stay at their addresses as the list grows, since unmaking
                // goes back through them.
                tp.states.emplace_back();
                // The check flag is worked out before the move. A wrong one would leave checkers
                // that differ from those of the fresh position.
                pos.make_move(m, tp.states.back(), pos.gives_check(m));
                expect_state_matches_fresh(pos, before.back().fen + " then " + std::to_string(m));
                if (HasFatalFailure()) return;
            }
            // Moves are taken back in reverse order, down to the starting position, and every step
            // must match the snapshot taken there on the way forward.
            while (!played.empty()) {
                pos.unmake_move(played.back());
                const Snapshot now = snapshot(pos);
                // A reference into the vector, so the entry may be popped only after the
                // comparisons.
                const Snapshot& then = before.back();
                ASSERT_EQ(now.fen, then.fen);
                ASSERT_EQ(now.key, then.key);
                ASSERT_EQ(now.state, then.state);
                ASSERT_EQ(now.ply, then.ply);
                for (int pt = 0; pt < 8; ++pt) ASSERT_EQ(now.by_type[pt], then.by_type[pt]);
                played.pop_back();
                before.pop_back();
            }
        }
}

TEST_F(PositionTest, MakeMoveCountsNodesOnTheOwner) {
    PositionOwner owner;
    StateList states(1);
    Position pos;
    pos.set_from_fen(START_POSITION, false, &states.back(), &owner);
    for (const ScoredMove& sm : MoveList(pos)) {
        // Lives for one pass of the loop, so the move has to be unmade before the pass ends or pos
        // would point to a dead state.
        PositionState st;
        pos.make_move(sm.move, st);
        pos.unmake_move(sm.move);
    }
    // One node for each of the 20 legal moves made. Unmaking does not take a node back.
    EXPECT_EQ(owner.nodes.load(), 20u);
}

}  // namespace
}  // namespace Tavrek::Testing
