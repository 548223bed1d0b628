// Inputs whose moves need more memory than there is: every move played from
// outside costs a state record of some kilobytes, so a long enough list runs
// out of memory. The readers of such input refuse it and go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/position.h"
#include "support/engine_process.h"
#include "support/temp_tree.h"

namespace Tavrek::Test {
namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Room for the engine itself with a search running, and for some tens of
// thousands of played moves, not for the lists below.
constexpr uint64_t ADDRESS_SPACE_LIMIT = uint64_t(768) << 20;

// 400,000 plies of knights going out and back: legal all the way, some
// gigabytes of states.
std::string knight_shuffle(const std::string& separator) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) text.append(separator).append(m);
    return text;
}

const std::string REFUSED = "info string Not enough memory for the move list; no position is set";

#ifdef VARKON_SANITIZED
#define SKIP_WITHOUT_ADDRESS_SPACE_LIMIT()                                                           \
    GTEST_SKIP()                                                                                     \
        << "the sanitizer builds reserve terabytes of address space, so no limit of it can be set; " \
           "the release builds run this"
#else
#define SKIP_WITHOUT_ADDRESS_SPACE_LIMIT() (void)0
#endif

struct LimitedRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

// Runs the engine under the address-space limit with `input` on standard
// input, to the end.
LimitedRun run_limited(const std::vector<std::string>& args, const std::string& input,
                       const std::string& workdir = "") {
    EngineProcess e(args, workdir, VARKON_ENGINE_PATH, "", ADDRESS_SPACE_LIMIT);
    e.send_raw(input);
    e.close_input();
    LimitedRun r;
    r.out = e.read_all();
    r.status = e.wait_exit();
    r.err = e.stderr_text();
    return r;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

// The refused list leaves the previous position on the board, and a "go"
// answers as after a refused FEN; a search already running on the previous
// position goes on with it and ends with its own move.
TEST(OversizedInput, MoveListBeyondTheMemoryIsRefusedAndTheEngineGoesOn) {
    SKIP_WITHOUT_ADDRESS_SPACE_LIMIT();
    const std::string huge = "position startpos moves" + knight_shuffle(" ") + "\n";
    struct Case {
        const char* what;
        std::string before;  // sent after the first position, before the long list
        std::string after;   // sent after the long list
        const char* searched_move;
    };
    const Case cases[] = {
        {"no search running", "", "", nullptr},
        {"a search running", "go infinite searchmoves g1f3\n", "isready\nstop\n", "bestmove g1f3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LimitedRun r =
            run_limited({}, "position startpos moves e2e4 e7e5\nisready\n" + c.before + huge + c.after +
                                "d\ngo depth 1\nisready\nposition startpos moves e2e4\ngo depth 1\nquit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(starting(r.out, "info string Not enough memory").size(), 1u);
        EXPECT_EQ(starting(r.out, REFUSED).size(), 1u);
        const std::vector<std::string> fens = starting(r.out, "Fen: ");
        ASSERT_EQ(fens.size(), 1u);
        EXPECT_EQ(fens[0], "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
        EXPECT_EQ(starting(r.out, "info string No valid position is set").size(), 1u);
        EXPECT_EQ(starting(r.out, "readyok").size(), c.searched_move ? 3u : 2u);

        std::vector<std::string> best = starting(r.out, "bestmove");
        if (c.searched_move) {
            ASSERT_FALSE(best.empty());
            EXPECT_EQ(best.front().substr(0, 13), c.searched_move);
            best.erase(best.begin());
        }
        ASSERT_EQ(best.size(), 2u);
        EXPECT_EQ(best[0], "bestmove (none)");
        // The next position is set and searched: black answers e2e4.
        ASSERT_GE(best[1].size(), 13u);
        EXPECT_TRUE(best[1][10] == '7' || best[1][10] == '8') << best[1];
    }
}

class OversizedFile : public TempTreeFixture {
protected:
    OversizedFile() : TempTreeFixture("varkon_oversized_") {}
};

TEST_F(OversizedFile, BenchEntryBeyondTheMemoryIsRefusedAndTheBenchGoesOn) {
    SKIP_WITHOUT_ADDRESS_SPACE_LIMIT();
    write("positions.txt", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n" + START + " moves" + knight_shuffle(" ") +
                               "\n8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11\n");
    const LimitedRun r = run_limited({}, "bench 16 1 1 " + path("positions.txt") + " depth\nisready\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\nPosition: 3/3 (8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11)\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nNodes searched  : "), std::string::npos) << r.err;
    // Refused like an invalid entry: one line, and its search has no position.
    EXPECT_EQ(starting(r.out, "info string Not enough memory").size(), 1u);
    EXPECT_EQ(starting(r.out, REFUSED).size(), 1u);
    EXPECT_EQ(starting(r.out, "info string No valid position is set").size(), 1u);
    const std::vector<std::string> best = starting(r.out, "bestmove");
    ASSERT_EQ(best.size(), 3u);
    EXPECT_NE(best[0], "bestmove (none)");
    EXPECT_EQ(best[1], "bestmove (none)");
    EXPECT_NE(best[2], "bestmove (none)");
    EXPECT_EQ(starting(r.out, "readyok").size(), 1u);
}

// 16 scored moves that bear out a white win: the game after the oversized one,
// which the conversion still reads and keeps.
std::string kept_game() {
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6",
                           "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8"};
    std::string line = "{" + START + ",w";
    for (int i = 0; i < 16; ++i) line.append(",").append(moves[i]).append(i % 2 ? ":-700:14" : ":700:14");
    return line + "}\n";
}

// A record of many empty fields is malformed at its first one, and its
// length alone costs no memory: no state is made for a field not yet read.
// No limit is needed for this, so it runs in every build.
TEST_F(OversizedFile, GameRecordOfManyEmptyFieldsIsOneErrorAndCostsNoMemory) {
    const auto convert = [&](const std::string& games, long& peak_kb) {
        write("games.txt", games);
        EngineProcess e({"convert_compact_pgn", "games.txt", "out.exp"}, root());
        const std::vector<std::string> out = e.read_all();
        EXPECT_EQ(e.wait_exit(), 0) << e.stderr_text();
        peak_kb = e.peak_resident_kb();
        std::filesystem::remove(path("out.exp"));
        return out;
    };
    long alone_kb = 0;
    convert(kept_game(), alone_kb);
    ASSERT_GT(alone_kb, 0);

    for (const size_t fields : {size_t(4000000), size_t(50000)}) {
        SCOPED_TRACE(fields);
        long peak_kb = 0;
        const std::vector<std::string> out =
            convert("{" + START + ",w" + std::string(fields, ',') + "}\n" + kept_game(), peak_kb);
        const std::vector<std::string> totals = starting(out, "100.00% -> ");
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(totals[0],
                  "100.00% -> Games: 2 (errors: 1), WBD: 1/0/0, Moves: 16 (16 with scores, 0 without scores, "
                  "0 ignored). Exp size: 384 B");
        EXPECT_EQ(starting(out, "Conversion complete").size(), 1u);
        // States for the fields would take some hundreds of megabytes here.
        const long states_kb = long(fields * sizeof(PositionState) / 1024);
        EXPECT_LT(peak_kb - alone_kb, states_kb / 8)
            << "peak " << peak_kb << " kB, without the record " << alone_kb << " kB";
    }
}

// A game of more legal moves than there is memory for is one error; the
// conversion goes on with the next game.
TEST_F(OversizedFile, GameOfMoreMovesThanTheMemoryHoldsIsOneError) {
    SKIP_WITHOUT_ADDRESS_SPACE_LIMIT();
    write("games.txt", "{" + START + ",d" + knight_shuffle(",") + "}\n" + kept_game());
    const LimitedRun r = run_limited({"convert_compact_pgn", "games.txt", "out.exp"}, "", root());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> totals = starting(r.out, "100.00% -> ");
    ASSERT_EQ(totals.size(), 1u);
    // How many moves of the long game were read before the memory ran out
    // depends on the machine; the games and the kept records do not.
    EXPECT_EQ(totals[0].rfind("100.00% -> Games: 2 (errors: 1), WBD: 1/0/0, Moves: ", 0), 0u) << totals[0];
    EXPECT_NE(totals[0].find(" (16 with scores, "), std::string::npos) << totals[0];
    EXPECT_NE(totals[0].find(" 0 ignored). Exp size: 384 B"), std::string::npos) << totals[0];
    EXPECT_EQ(starting(r.out, "Conversion complete").size(), 1u);
}

}  // namespace
}  // namespace Tavrek::Test
