// FEN text over the protocol, as a GUI and position files send it: castling
// rights in standard chess, the forms of text that are read rather than
// refused, and the engine's own "d" text read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "board/random.h"
#include "e2e/go_support.h"
#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What "d" showed, with the "info string" lines printed since the last reply.
struct Shown {
    std::vector<std::string> notes;
    std::string fen;
    std::string key;
};

// One engine over pipes, past its start-up text (whose "info string" lines
// name book and experience files that the test directory does not hold).
class Engine {
public:
    Engine() { ready_ = e_.wait_ready(); }
    ~Engine() {
        e_.send("quit");
        e_.wait_exit(HANG_LIMIT);
    }
    bool ready() const { return ready_; }
    void send(const std::string& line) { e_.send(line); }

    // Sends the command, then "d".
    Shown show(const std::string& command) {
        e_.send(command);
        e_.send("d");
        std::vector<std::string> seen;
        std::string key;
        Shown s;
        if (!e_.wait_for("Key: ", &key, &seen, HANG_LIMIT)) return s;
        s.key = key.substr(5);
        for (const std::string& l : seen) {
            if (l.rfind("info string ", 0) == 0) s.notes.push_back(l);
            if (l.rfind("Fen: ", 0) == 0) s.fen = l.substr(5);
        }
        return s;
    }

    // "go perft depth": the total, and the root moves it listed.
    uint64_t perft(int depth, std::vector<std::string>* moves = nullptr) {
        e_.send("go perft " + std::to_string(depth));
        std::vector<std::string> seen;
        std::string total;
        if (!e_.wait_for("Nodes searched: ", &total, &seen, HANG_LIMIT)) return 0;
        if (moves) {
            moves->clear();
            for (const std::string& l : seen) {
                const size_t colon = l.find(": ");
                if (colon == 4 || colon == 5) moves->push_back(l.substr(0, colon));
            }
        }
        return std::stoull(total.substr(16));
    }

    GoResult go(const std::string& limits) {
        e_.send("go " + limits);
        return read_until_bestmove(e_, HANG_LIMIT);
    }

private:
    EngineProcess e_;
    bool ready_ = false;
};

// In standard chess a right needs its king on the e-file and its rook on the
// corner; every other letter is dropped with one line. Chess960 keeps the rook
// search.
TEST(FenProtocol, StandardCastlingNeedsTheCornerRook) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* dropped;   // "" when nothing is dropped
        const char* castling;  // the field "d" shows
        uint64_t perft3;       // counted by an independent move generator
    };
    // clang-format off
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", false, "KQ", "kq", 13889},
        {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK1R1 w KQkq - 6 5", false, "K", "Qkq", 33139},
        // the a8 rook and the b8 knight swapped
        {"nrbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "q", "KQk", 8457},
        {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", false, "kq", "KQ", 13056},
        // a file letter stands for the corner rook only
        {"4k3/8/8/8/8/8/8/1R2K2R w HB - 0 1", false, "B", "K", 3061},
        // a rook beside the corner rook takes nothing from it
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w KQkq - 0 1", false, "", "KQkq", 24918},
        {"r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", true, "", "GBha", 15182},
        {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", true, "", "HAgb", 15131},
    };
    // clang-format on
    Engine engine;
    ASSERT_TRUE(engine.ready());
    for (const Case& c : cases) {
        engine.send(std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false"));
        const Shown s = engine.show(std::string("position fen ") + c.fen);
        if (*c.dropped) {
            ASSERT_EQ(s.notes.size(), 1u) << c.fen;
            EXPECT_EQ(s.notes[0], std::string("info string Castling rights ") + c.dropped +
                                      " ignored: king or rook not on its square");
        } else
            EXPECT_TRUE(s.notes.empty()) << c.fen << ": " << s.notes[0];
        std::string fen = c.fen;
        const size_t field = fen.find(' ', fen.find(' ') + 1) + 1;
        fen.replace(field, fen.find(' ', field) - field, c.castling);
        EXPECT_EQ(s.fen, fen);
        EXPECT_EQ(engine.perft(3), c.perft3) << c.fen;
    }
}

TEST(FenProtocol, SearchNeverCastlesWithoutTheCornerRook) {
    Engine engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK1R1 w KQkq - 6 5");
    const GoResult r = engine.go("depth 10");
    ASSERT_TRUE(r.ok);
    // White's e1g1 can only be castling, with a g1 rook that is no corner rook.
    for (const std::string& l : r.lines) EXPECT_EQ(l.find(" e1g1"), std::string::npos) << l;
    EXPECT_TRUE(
        legal_line("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK1R1 w Qkq - 6 5", r.bestmove))
        << r.bestmove;
}

// "d" of the position after the set-up command, then its Fen sent back: the
// text is accepted as it stands and gives the same key.
Shown expect_own_fen_reads_back(Engine& engine, const std::string& setup) {
    const Shown first = engine.show(setup);
    EXPECT_TRUE(first.notes.empty()) << setup << ": " << first.notes[0];
    const Shown again = engine.show("position fen " + first.fen);
    EXPECT_TRUE(again.notes.empty()) << first.fen << ": " << again.notes[0];
    EXPECT_EQ(again.fen, first.fen) << setup;
    EXPECT_EQ(again.key, first.key) << setup;
    return first;
}

TEST(FenProtocol, OwnFenOfAShuffleReadsBackWithItsKey) {
    Engine engine;
    ASSERT_TRUE(engine.ready());
    // Past the fifty-move draw and the old limit of 150, through every step of
    // the key's fifty-move part.
    std::string moves;
    Shown last;
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int ply = 0; ply < 38 * 4; ++ply) {
        moves += std::string(" ") + shuffle[ply % 4];
        last = expect_own_fen_reads_back(engine, "position startpos moves" + moves);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(last.fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 152 77");
    // The position read back is searched, not answered "(none)".
    engine.send("position fen " + last.fen);
    const GoResult r = engine.go("depth 4");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(legal_line(START, r.bestmove)) << r.bestmove;
}

TEST(FenProtocol, OwnFenAfterCastlingEnPassantAndPromotionsReadsBack) {
    struct Line {
        const char* start;
        bool chess960;
        const char* moves;
        const char* end;  // played out by an independent move generator
    };
    // clang-format off
    const Line lines[] = {
        {START.c_str(), false,
         "e2e4 a7a6 e4e5 d7d5 e5d6 c7d6 g1f3 b8c6 f1c4 g8f6 e1g1 d8b6 d2d3 c8g4 b1c3 e8c8 c1e3 b6b2 e3b6 b2a1 "
         "d1a1 g4f3 g2f3 e7e5 h2h4 g7g5 h4h5 g5g4 g1h2 g4f3 f1g1 h8g8 g1g8 f8h6",
         "2kr2R1/1p3p1p/pBnp1n1b/4p2P/2B5/2NP1p2/P1P2P1K/Q7 w - - 1 18"},
        {START.c_str(), false,
         "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n d7d5 h2h4 e7e5 h4h5 g7g5 h5g6 f8c5 g6h7 e8f8 h7g8q f8g8 "
         "h1h3 d8f6 h3h8 g8g7",
         "N6R/2p2pk1/2n2q2/2bpp3/8/8/1PPPPPP1/RNBQKBN1 w Q - 1 13"},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", true,
         "f2f3 f7f6 h1f2 h8f7 f1g1 e7e5 b2b3 d7d5 c1b2 c8d7 a2a3 f8g8",
         "nr1bqrk1/pppb1npp/5p2/3pp3/8/PP3P2/1BPPPNPP/NR1BQRK1 w - - 1 7"},
    };
    // clang-format on
    Engine engine;
    ASSERT_TRUE(engine.ready());
    for (const Line& l : lines) {
        engine.send(std::string("setoption name UCI_Chess960 value ") + (l.chess960 ? "true" : "false"));
        std::istringstream moves(l.moves);
        std::string played;
        Shown last;
        for (std::string m; moves >> m;) {
            played += " " + m;
            last =
                expect_own_fen_reads_back(engine, std::string("position fen ") + l.start + " moves" + played);
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(last.fen, l.end);  // every move was played
    }
}

// Random games through the engine's own move lists, in standard chess and in
// Chess960: every position on the way reads back from its own text.
TEST(FenProtocol, OwnFenOfRandomGamesReadsBack) {
    struct Game {
        const char* start;
        bool chess960;
        uint64_t seed;
    };
    const Game games[] = {{START.c_str(), false, 1},
                          {START.c_str(), false, 2},
                          {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", true, 3}};
    Engine engine;
    ASSERT_TRUE(engine.ready());
    for (const Game& g : games) {
        engine.send(std::string("setoption name UCI_Chess960 value ") + (g.chess960 ? "true" : "false"));
        Xorshift64Star rng(g.seed);
        std::string played;
        for (int ply = 0; ply < 200; ++ply) {
            const Shown s =
                expect_own_fen_reads_back(engine, std::string("position fen ") + g.start + " moves" + played);
            if (::testing::Test::HasFailure()) return;
            std::vector<std::string> moves;
            const uint64_t count = engine.perft(1, &moves);
            ASSERT_EQ(moves.size(), count) << s.fen;
            if (moves.empty()) break;
            played += " " + moves[rng.next() % moves.size()];
        }
    }
}

// Text that the rules let through, read as it stands: the counters held within
// what the rules use, an en-passant square where no capture can be read as
// none, a castling letter given twice counted once, and an EPD line's
// operations not read, whether counters come before them or not (the first
// word that is no number ends the counters, which then take their defaults).
// Each is searched.
TEST(FenProtocol, TextsThatWereRefusedAreReadAndSearched) {
    struct Case {
        const char* fen;
        const char* shown;  // the Fen "d" writes
    };
    // clang-format off
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 152 77", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 152 77"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 151 90", "4k3/8/8/8/8/8/8/4K2R w K - 151 90"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999 1", "4k3/8/8/8/8/8/8/4K2R w K - 100000 1"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 99999999999999999999", "4k3/8/8/8/8/8/8/4K2R w K - 0 100000000"},
        {"4k3/8/8/8/8/8/8/4K2R w K e3 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"4k3/8/8/8/8/8/8/4K2R b K e6 0 1", "4k3/8/8/8/8/8/8/4K2R b K - 0 1"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQKQkqkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1 bm Rh8+;", "6k1/8/8/8/8/8/8/4K2R w K - 0 1"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"epd.1\";", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"epd.2\";", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"6k1/8/8/8/8/8/8/4K2R w K - 7 bm Rh8+;", "6k1/8/8/8/8/8/8/4K2R w K - 7 1"},
    };
    // clang-format on
    Engine engine;
    ASSERT_TRUE(engine.ready());
    for (const Case& c : cases) {
        const Shown s = engine.show(std::string("position fen ") + c.fen);
        EXPECT_TRUE(s.notes.empty()) << c.fen << ": " << s.notes[0];
        EXPECT_EQ(s.fen, c.shown) << c.fen;
        const GoResult r = engine.go("depth 6");
        ASSERT_TRUE(r.ok) << c.fen;
        EXPECT_TRUE(legal_line(c.shown, r.bestmove)) << c.fen << ": bestmove " << r.bestmove;
    }
}

// NUL bytes inside a line reach the position command; they are stray
// characters of the placement, refused like any other (and shown escaped),
// and the board keeps the position it had.
TEST(FenProtocol, NulBytesInThePlacementAreRefused) {
    using namespace std::string_literals;
    const std::string before = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    const std::string texts[] = {"4k3/8/8/8/8/8/8/4K\0\0\0 w - - 0 1"s, "4k3/8/8/8/8/8/8/3\0K3 w - - 0 1"s};
    Engine engine;
    ASSERT_TRUE(engine.ready());
    for (const std::string& text : texts) {
        const Shown set = engine.show("position fen " + before);
        ASSERT_TRUE(set.notes.empty()) << set.notes[0];
        const Shown s = engine.show("position fen " + text);
        ASSERT_EQ(s.notes.size(), 1u) << s.fen;
        EXPECT_EQ(s.notes[0], "info string Invalid FEN: unexpected character '\\x00' in the piece placement");
        EXPECT_EQ(s.fen, before);
    }
}

}  // namespace
}  // namespace Tavrek::Test
