// FEN validation: malformed text is refused with a reason and never crashes.
#include "board/fen_check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "board/board_test_env.h"
#include "board/movegen.h"
#include "board/random.h"

namespace Tavrek::Testing {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

class FenCheck : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

// Views, so that a text can hold NUL bytes.
struct BadFen {
    std::string_view fen;
    std::string_view reason;  // expected part of the message
    bool chess960 = false;
};

TEST_F(FenCheck, MalformedTextIsRefusedWithItsReason) {
    // clang-format off
    const BadFen cases[] = {
        {"", "empty text"},
        {"   ", "empty text"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "more than 8 files"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '9'"},
        {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "fewer than 8 files"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "fewer than 8 files"},
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "fewer than 8 ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 ranks"},
        {"8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/K6k w - - 0 1", "more than 8 ranks"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "white has no king"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "white has no king"},
        {"4K3/8/8/8/8/8/8/8 w - - 0 1", "black has no king"},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "white has more than one king"},
        {"kk6/8/8/8/8/8/8/4K3 w - - 0 1", "black has more than one king"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "white is in check but not to move"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", ""},  // control: the side to move may be in check
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "pawn on the first or last rank"},
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn on the first or last rank"},
        {"4k3/8/8/8/8/PPPPPPPP/PPPPPPPP/4K3 w - - 0 1", "more than 16 pieces"},
        {"4k3/8/8/8/P7/PPPPPPPP/8/4K3 w - - 0 1", "more than 8 pawns"},
        {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", "promoted pieces"},
        {"4k3/8/8/8/8/8/PPPPPPPP/RRR1K3 w - - 0 1", "promoted pieces"},
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "castling right K without its rook"},
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "castling right K without its rook"},
        {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "castling right Q without its rook"},
        {"4k3/8/8/8/8/8/8/4K2R w k - 0 1", "castling right k without its rook"},
        {"4k3/8/8/8/8/8/4K3/7R w K - 0 1", "without the king on its back rank"},
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", "castling right K without the king on its square"},
        {"4k3/8/8/8/8/8/8/4K2R w C - 0 1", "castling right C without its rook"},
        // in standard chess only the corner rook; in Chess960 one rook per right
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "castling right K without its rook on its corner"},
        {"4k3/8/8/8/8/8/8/1R2K3 w Q - 0 1", "castling right Q without its rook on its corner"},
        {"4k3/8/8/8/8/8/8/4K1RR w HG - 0 1", "castling right G names a second rook", true},
        {"4k3/8/8/8/8/8/8/4K1RR w GK - 0 1", "castling right K names a second rook", true},
        {"4k3/8/8/8/8/8/8/4K2R w KX - 0 1", "unexpected character 'X' in the castling"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3  w - - 0 1", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "separated by one blank"},
        {"4k3/8/8/8/8/8/8/4K3 w  - - 0 1", "separated by one blank"},
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e33 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "fifty-move counter must not be negative"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -3", "move number must not be negative"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7 -3 bm Kd2;", "move number must not be negative"},
        {"4k3/8/8/8/8/8/8/4K3; w - - 0 1", "unexpected character ';'"},
        // A NUL byte is no piece letter, wherever it stands; the message
        // shows it, and any other control byte, escaped.
        {"4k3/8/8/8/8/8/8/4K\0\0\0 w - - 0 1"sv, "unexpected character '\\x00' in the piece placement"},
        {"4k3/8/8/8/8/8/8/3\0K3 w - - 0 1"sv, "unexpected character '\\x00' in the piece placement"},
        {"\0\0\0\0k3/8/8/8/8/8/8/4K3 w - - 0 1"sv, "unexpected character '\\x00' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K2R w K\0 - 0 1"sv, "unexpected character '\\x00' in the castling rights"},
        {"\x1b[31mjunk", "unexpected character '\\x1b' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K2R w K\x7f - 0 1", "unexpected character '\\x7f' in the castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w - e\x1b]0;t\x07 0 1", "bad en-passant square 'e\\x1b]0;t\\x07'"},
        {"4k3/8/8/8/8/8/8/4K3 \0 - - 0 1"sv, "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3 w - e\0 0 1"sv, "bad en-passant square"},
    };
    // clang-format on
    for (const BadFen& c : cases) {
        const std::string error = fen_error(std::string(c.fen), c.chess960);
        if (c.reason.empty()) {
            EXPECT_EQ(error, "") << c.fen;
            continue;
        }
        EXPECT_EQ(error.rfind("Invalid FEN: ", 0), 0u) << c.fen << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.fen << " -> " << error;
    }
}

// A refused character is echoed as typed: a UTF-8 character with all the
// bytes of its sequence, never a lone lead byte that no reader can show. A
// sequence cut short by the end of its field or of the text is echoed as far
// as it goes; a byte that starts no sequence is echoed alone.
TEST_F(FenCheck, RefusedUtf8CharacterIsEchoedWhole) {
    struct Case {
        const char* fen;
        const char* echoed;
    };
    // clang-format off
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB\xc3\xa9 w KQkq - 0 1", "\xc3\xa9' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K\xe2\x82\xac w - - 0 1", "\xe2\x82\xac' in the piece placement"},
        {"\xf0\x9f\x98\x80k3/8/8/8/8/8/8/4K3 w - - 0 1", "\xf0\x9f\x98\x80' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K\xe2\x82 w - - 0 1", "\xe2\x82' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K\xf0\x9f\x98", "\xf0\x9f\x98' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K\xc3\xa9\xa9 w - - 0 1", "\xc3\xa9' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K2R w K\xc3\xa9 - 0 1", "\xc3\xa9' in the castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w \xe2\x82\xac - 0 1", "\xe2\x82\xac' in the castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w \xf0\x9f\x98\x80 - 0 1", "\xf0\x9f\x98\x80' in the castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w \xf0\x9f\x98 - 0 1", "\xf0\x9f\x98' in the castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w \xe2\x82", "\xe2\x82' in the castling rights"},
        // bytes that start no sequence, and a lead byte without its followers
        {"4k3/8/8/8/8/8/8/4K\xa9\xa9\xa9 w - - 0 1", "\xa9' in the piece placement"},
        {"4k3/8/8/8/8/8/8/4K3 w \xc3K - 0 1", "\xc3' in the castling rights"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(fen_error(c.fen, false), "Invalid FEN: unexpected character '"s + c.echoed);
    }
}

TEST_F(FenCheck, WellFormedTextIsAccepted) {
    const char* good[] = {
        START_POSITION,
        KIWIPETE,
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ",  // as the command loop passes it
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - -",
        "4k3/8/8/8/8/8/8/4K3 w -",
        "4k3/8/8/8/8/8/8/4K3 b",
        "4k3/8/8/8/8/8/8/4K3 w - - 5",
        "4k3/8/8/8/8/8/8/4K3 w - - 150 0",
        "1k6/8/8/8/8/8/PPPPPP2/QQQBBNNK w - - 0 1",  // two promoted queens, two missing pawns
        "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1",
        "1r2k1rr/8/8/8/8/8/8/1R2K1RR w GBgb - 0 1",
        "4k3/8/8/8/8/8/8/4K1RR w HK - 0 1",  // two letters for the one h1 rook
    };
    for (const char* fen : good) EXPECT_EQ(fen_error(fen, true), "") << fen;

    // What the reader holds within its limits, ignores or counts once.
    const char* good_in_both[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 151 90",
        "4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 2147483647",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999",
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 b - e6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - a1 0 1",
        "4k3/8/8/8/8/8/8/4K2R w KK - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQKQkqkq - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra words",
        "6k1/8/8/8/8/8/8/4K2R w K - 0 1 bm Rh8+;",
    };
    for (const char* fen : good_in_both)
        for (bool chess960 : {false, true}) EXPECT_EQ(fen_error(fen, chess960), "") << fen;
}

// Where a counter stands, a word that is no number ends the counters: they
// take their defaults and nothing after them is read, as an EPD line needs.
// The reader must see the counters the check saw.
TEST_F(FenCheck, CountersEndAtTheFirstWordThatIsNoNumber) {
    struct Case {
        const char* text;
        const char* read_as;  // the FEN the reader gives back
    };
    // clang-format off
    const Case cases[] = {
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"epd.1\";",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; c0 \"12 34\";",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1",          "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7 bm 12;",     "4k3/8/8/8/8/8/8/4K3 w - - 7 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - bm -1;",       "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        // a word that only begins with digits is no number
        {"4k3/8/8/8/8/8/8/4K3 w - - 5x 12",        "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 12;",        "4k3/8/8/8/8/8/8/4K3 b - - 3 1"},
        // nor is a lone sign
        {"4k3/8/8/8/8/8/8/4K3 w - - - 7",          "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - +5 +9",        "4k3/8/8/8/8/8/8/4K3 w - - 5 9"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 9 -2",       "4k3/8/8/8/8/8/8/4K3 w - - 5 9"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(fen_error(c.text, false), "") << c.text;
        const TestPosition read(c.text), expected(c.read_as);
        EXPECT_EQ(read.pos.to_fen(), c.read_as) << c.text;
        EXPECT_EQ(read.pos.rule50(), expected.pos.rule50()) << c.text;
        EXPECT_EQ(read.pos.game_ply(), expected.pos.game_ply()) << c.text;
        EXPECT_EQ(read.pos.rule50_adjusted_key(), expected.pos.rule50_adjusted_key()) << c.text;
    }
}

TEST_F(FenCheck, StaleCastlingLettersAreDropped) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* after;
        const char* dropped;
    };
    // clang-format off
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",       false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1",       "KQkq"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1",     false, "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1",    "Qk"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",   false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", ""},
        // a rook that stands on the wrong side of the king is not the right's rook
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1",         false, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",      "K"},
        // in standard chess the king must stand on e1 / e8; in Chess960 anywhere
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1",         false, "4k3/8/8/8/8/8/8/5K1R w - - 0 1",      "K"},
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1",         true,  "4k3/8/8/8/8/8/8/5K1R w K - 0 1",      ""},
        {"rk2r3/8/8/8/8/8/8/RK2R3 w EAHea - 0 1",  true,  "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1", "H"},
        {"4k3/8/8/8/8/8/4K3/7R w K - 0 1",         false, "4k3/8/8/8/8/8/4K3/7R w - - 0 1",      "K"},
        // in standard chess the rook must stand on its corner; Chess960 searches for it
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", false, "r3k2r/8/8/8/8/8/8/1R2K1R1 w kq - 0 1", "KQ"},
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", true,  "r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", ""},
        {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "1r2k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "kq"},
        {"4k3/8/8/8/8/8/8/1R2K2R w HB - 0 1",      false, "4k3/8/8/8/8/8/8/1R2K2R w H - 0 1",    "B"},
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w KQkq - 0 1", false, "r3k1rr/8/8/8/8/8/8/RR2K2R w KQkq - 0 1", ""},
        // a letter given twice is named once
        {"4k3/8/8/8/8/8/8/4K3 w KKk - 0 1",        false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1",       "Kk"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1",        false, "4k3/8/8/8/8/8/8/4K2R w KK - 0 1",     ""},
        // other faults are left for the check to refuse
        {"4k3/8/8/8/8/8/8/4K2R w KX - 0 1",        false, "4k3/8/8/8/8/8/8/4K2R w KX - 0 1",     ""},
        {"4k3/8/8/8/8/8/8/4K3  w K - 0 1",         false, "4k3/8/8/8/8/8/8/4K3  w K - 0 1",      ""},
        {"4k3/8/8/8/8/8/8 w K - 0 1",              false, "4k3/8/8/8/8/8/8 w K - 0 1",           ""},
        {"4k3/8/8/8/8/8/8/4K3 w",                  false, "4k3/8/8/8/8/8/8/4K3 w",               ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string fen = c.fen;
        EXPECT_EQ(drop_stale_castling_rights(fen, c.chess960), c.dropped) << c.fen;
        EXPECT_EQ(fen, c.after) << c.fen;
        if (*c.dropped) {
            EXPECT_EQ(fen_error(fen, c.chess960), "") << fen;
        }
    }
}

TEST_F(FenCheck, AcceptedTextSetsUpAUsablePosition) {
    // Everything accepted must survive move generation and a round of moves.
    const char* fens[] = {"4k3/8/8/8/8/8/8/4K3 b", "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1",
                          "1k6/8/8/8/8/8/PPPPPP2/QQQBBNNK w - - 0 1"};
    for (const char* fen : fens) {
        ASSERT_EQ(fen_error(fen, true), "");
        TestPosition tp(fen, true);
        MoveList legal(tp.pos);
        EXPECT_FALSE(legal.empty()) << fen;
        for (const ScoredMove& sm : legal) {
            PositionState st;
            tp.pos.make_move(sm.move, st);
            MoveList replies(tp.pos);
            tp.pos.unmake_move(sm.move);
        }
        EXPECT_EQ(tp.pos.to_fen(), TestPosition(fen, true).pos.to_fen());
    }
}

// Mutated FENs: the check never crashes, and whatever it accepts can be set
// up, played on and written back as text that it accepts again.
TEST_F(FenCheck, MutatedTextIsEitherRefusedOrFullyUsable) {
    const std::string seeds[] = {START_POSITION, KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                                 "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"};
    const std::string alphabet = "pnbrqkPNBRQK12345678/ wb-KQkqAHah036e9x\0"s;
    Xorshift64Star rng(31337);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string fen = seeds[rng.next() % 4];
        for (int edits = 1 + int(rng.next() % 3); edits > 0; --edits) {
            const size_t at = rng.next() % (fen.size() + 1);
            const char c = alphabet[rng.next() % alphabet.size()];
            switch (rng.next() % 3) {
                case 0:
                    fen.insert(at, 1, c);
                    break;
                case 1:
                    if (at < fen.size()) fen.erase(at, 1);
                    break;
                default:
                    if (at < fen.size()) fen[at] = c;
                    break;
            }
        }
        if (!fen_error(fen, rng.next() & 1).empty()) continue;
        ++accepted;
        TestPosition tp(fen, true);
        for (Square s = 0; s < 64; ++s) {
            const Piece pc = tp.pos.piece_on(s);
            ASSERT_TRUE(pc == NO_PIECE || (type_of(pc) >= PAWN && type_of(pc) <= KING)) << fen;
        }
        for (const ScoredMove& sm : MoveList(tp.pos)) {
            PositionState st;
            tp.pos.make_move(sm.move, st);
            ASSERT_EQ(fen_error(tp.pos.to_fen(), true), "") << fen << " then " << tp.pos.to_fen();
            tp.pos.unmake_move(sm.move);
        }
        ASSERT_EQ(fen_error(tp.pos.to_fen(), true), "") << fen;
    }
    EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace Tavrek::Testing
