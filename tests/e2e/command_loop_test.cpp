// The command loop driven over pipes, as a GUI drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

// Starts the engine on a complete command script, collects everything it prints and compares that
// text with what the commands should give. Each test goes through run, which also hands back the
// exit status on request; fens and lines_starting then pick out the lines of interest. Board state
// is observed by putting "d" in the script and reading its FEN. Tests that count "info string"
// lines open the script with "isready" and cut the output with after_readyok first.
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The test directory holds no experience file, and the loader thread reports
// that at no fixed place in the output; the line is dropped here.
std::string run(const std::string& input, const std::vector<std::string>& args = {}, int* status = nullptr) {
    std::string out;
    int rc = run_engine(args, input, out);
    if (status) *status = rc;
    // Every kept line gets its end of line back, which the search for "readyok\n" and the fixed
    // offsets in the help text test depend on.
    std::string kept;
    for (const auto& l : split_lines(out))
        if (l != "info string Could not open experience file: Varkon.exp") kept += l + "\n";
    return kept;
}

// The "Fen: " lines that "d" printed, in order.
std::vector<std::string> fens(const std::string& out) {
    std::vector<std::string> result;
    for (auto& l : split_lines(out))
        if (l.rfind("Fen: ", 0) == 0) result.push_back(l.substr(5));
    return result;
}

// Whole lines are returned, prefix included, in output order. A prefix found further inside a line
// does not count.
std::vector<std::string> lines_starting(const std::string& out, const std::string& prefix) {
    std::vector<std::string> result;
    for (auto& l : split_lines(out))
        if (l.rfind(prefix, 0) == 0) result.push_back(l);
    return result;
}

// The output after the first "readyok": what the commands that follow an
// opening "isready" printed, without the start-up text (which holds "info
// string" lines of its own, such as a book file that is not there).
std::string after_readyok(const std::string& out) {
    const size_t at = out.find("readyok\n");
    // The 8 is the length of "readyok\n". Without a "readyok" the result is empty, so a test that
    // then expects one FEN fails instead of passing on start-up text.
    return at == std::string::npos ? std::string() : out.substr(at + 8);
}

// Blank lines, lines of white space and comment lines must leave no trace, so the whole output is
// compared with that of the bare script. This works only because run drops the line whose place
// varies.
TEST(CommandLoop, IgnoredLinesProduceNoOutput) {
    EXPECT_EQ(run("\n   \n\t\n# a comment\n#\nd\nquit\n"), run("d\nquit\n"));
}

// Command words are case-sensitive: "UCI" and "Quit" are both unknown, and the second must not end
// the loop before "d" runs.
TEST(CommandLoop, UnknownWordsEchoTheWholeLine) {
    std::string out = run("UCI\nQuit now please\nd\nquit\n");
    auto unknown = lines_starting(out, "Unknown command: ");
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0], "Unknown command: 'UCI'. Type help for more information.");
    EXPECT_EQ(unknown[1], "Unknown command: 'Quit now please'. Type help for more information.");
    EXPECT_EQ(fens(out).size(), 1u) << "the loop must go on after an unknown word";
}

TEST(CommandLoop, ArgumentModeRunsTheJoinedLineOnce) {
    int status = -1;
    std::string out = run("d\n", {"frobnicate", "depth", "5"}, &status);
    EXPECT_EQ(status, 0);
    auto unknown = lines_starting(out, "Unknown command: ");
    ASSERT_EQ(unknown.size(), 1u);
    // The space before the closing quote is expected: the arguments are joined with a space after
    // each one, the last included.
    EXPECT_EQ(unknown[0], "Unknown command: 'frobnicate depth 5 '. Type help for more information.");
    EXPECT_TRUE(fens(out).empty()) << "standard input must not be read in argument mode";

    // Tool words are recognised only with a further argument.
    out = run("", {"merge"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines_starting(out, "Unknown command: 'merge '").size(), 1u);
}

// Neither a "quit" nor a last newline is sent, so the FEN shows that the unfinished "d" line still
// ran, and status 0 that the end of input is a normal exit.
TEST(CommandLoop, EndOfInputActsAsQuitAndRunsAFinalLineWithoutNewline) {
    int status = -1;
    std::string out = run("position startpos moves e2e4\nd", {}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(fens(out).size(), 1u);
    EXPECT_EQ(fens(out)[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST(CommandLoop, CarriageReturnLineEndsAreUnderstood) {
    std::string out = run("position startpos moves e2e4 e7e5\r\nd\r\nquit\r\n");
    ASSERT_EQ(fens(out).size(), 1u);
    EXPECT_EQ(fens(out)[0], "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_TRUE(lines_starting(out, "Unknown command").empty());
}

TEST(CommandLoop, PositionCommandForms) {
    struct Case {
        const char* command;
        const char* fen_after;
    };
    // Moves are played up to the first one that cannot be: after "g1f3 g8f6 xyz" the b1c3 is left
    // out, giving counters "2 2". In the king shuffle e2e4 and e7e5 reset the halfmove clock, six
    // king moves bring it to 6, and eight plies make it move 5. A capital promotion letter, as in
    // a7a8Q, is accepted.
    const Case cases[] = {
        {"position startpos", START.c_str()},
        // The word after "startpos" stands where "moves" belongs and is skipped;
        // e7e5 is not legal for white, so nothing is played.
        {"position startpos e2e4 e7e5", START.c_str()},
        {"position startpos moves g1f3 g8f6 xyz b1c3",
         "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"},
        {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"},
        {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7",
         "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 6 5"},
        {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q", "Q7/7k/8/8/8/8/8/K7 b - - 0 1"},
    };
    // A different position is set up first, so a command that did nothing would show the two-kings
    // board instead of the expected FEN.
    for (const auto& c : cases) {
        std::string out =
            run("position fen 8/8/8/8/8/8/8/K6k w - - 0 1\n" + std::string(c.command) + "\nd\nquit\n");
        ASSERT_EQ(fens(out).size(), 1u) << c.command;
        EXPECT_EQ(fens(out)[0], c.fen_after) << c.command;
    }
}

// These forms are ignored silently: the board after d2d4 stays and no "info string" line appears,
// unlike a bad FEN, which is reported.
TEST(CommandLoop, PositionWithoutStartposOrFenChangesNothing) {
    std::string out =
        after_readyok(run("isready\nposition startpos moves d2d4\nposition\nposition xyz\nd\nquit\n"));
    ASSERT_EQ(fens(out).size(), 1u);
    EXPECT_EQ(fens(out)[0], "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_TRUE(lines_starting(out, "info string").empty());
}

TEST(CommandLoop, InvalidFenIsRejectedAndTheBoardKept) {
    // In order: an empty FEN, too few ranks, nine ranks, a rank of nine squares, no black king,
    // two white kings, the side not to move in check, a pawn on the last rank, a negative halfmove
    // clock, and 23 white queens.
    const char* bad[] = {
        "",
        "8/8/8/8 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w KQkq - 0 1",
        "4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - -5 1",
        "QQQQQQQQ/QQQQQQQQ/QQQQkQQQ/8/8/8/8/4K3 w - - 0 1",
    };
    for (const char* fen : bad) {
        std::string out = after_readyok(run("isready\nposition startpos moves e2e4\nposition fen " +
                                            std::string(fen) + " moves e7e5\nd\nquit\n"));
        // Exactly one report is allowed per bad FEN. The e7e5 after it would be legal on the kept
        // board, so the unchanged FEN below also proves that the moves of a refused command are
        // not played.
        auto errors = lines_starting(out, "info string ");
        ASSERT_EQ(errors.size(), 1u) << "FEN: " << fen;
        EXPECT_NE(errors[0].find("FEN"), std::string::npos) << errors[0];
        ASSERT_EQ(fens(out).size(), 1u) << fen;
        EXPECT_EQ(fens(out)[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1") << fen;
    }
}

// White has a rook only on h1 and black only on a8, so K and q are valid while Q and k go. The
// king move e1f1 then removes K, which leaves just q in the final FEN.
TEST(CommandLoop, StaleCastlingLettersAreDroppedWithOneLine) {
    std::string out =
        after_readyok(run("isready\nposition fen r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1 moves e1f1\nd\nquit\n"));
    const auto notes = lines_starting(out, "info string ");
    ASSERT_EQ(notes.size(), 1u) << out;
    EXPECT_EQ(notes[0], "info string Castling rights Qk ignored: king or rook not on its square");
    ASSERT_EQ(fens(out).size(), 1u);
    EXPECT_EQ(fens(out)[0], "r3k3/8/8/8/8/8/8/5K1R b q - 1 1");  // the moves were played
}

TEST(CommandLoop, GoAfterARefusedPositionSearchesNothing) {
    std::string out =
        run("position startpos moves e2e4\nposition fen 8/8/8/8 w - - 0 1\ngo depth 3\n"
            "position startpos moves e2e4\ngo depth 1\nquit\n");
    const auto best = lines_starting(out, "bestmove");
    // Each "go" must still be answered with a bestmove line, even the refused one, hence two
    // lines.
    ASSERT_EQ(best.size(), 2u) << out;
    EXPECT_EQ(best[0], "bestmove (none)");
    // The refused text is reported once, and so is the go that had no position.
    EXPECT_EQ(lines_starting(out, "info string No valid position is set").size(), 1u);
    EXPECT_EQ(lines_starting(out, "info string Invalid FEN").size(), 1u);
    // The next accepted position is searched again: black answers e2e4.
    ASSERT_GE(best[1].size(), 13u);
    // "bestmove " takes 9 characters, so index 10 is the rank of the from-square: in "bestmove
    // e7e5" it is '7'. Black's men all stand on ranks 7 and 8 here.
    EXPECT_TRUE(best[1][10] == '7' || best[1][10] == '8') << best[1];
}

// The ranks are mirrored and colours and side to move swapped: white's pawn on e4 becomes black's
// on e5 with white to move. A second flip must restore the first position exactly.
TEST(CommandLoop, FlipMirrorsTheColours) {
    std::string out = run("position startpos moves e2e4\nflip\nd\nflip\nd\nquit\n");
    auto f = fens(out);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(f[1], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST(CommandLoop, HelpTextIsTheSameForAllFourWords) {
    std::string first;
    for (const char* word : {"help", "--help", "license", "--license"}) {
        std::string out = run(std::string(word) + "\nquit\n");
        // The reply is the 485-character text (an empty first line, six more
        // lines) followed by an end of line.
        size_t start = out.find("\nVarkon is a chess engine");
        ASSERT_NE(start, std::string::npos);
        std::string text = out.substr(start);
        ASSERT_GE(text.size(), 486u);
        // Index 484 is the newline ending the text itself and index 485 the end of line added
        // after it, so both must be newlines.
        EXPECT_EQ(text.substr(485, 1), "\n") << word;
        EXPECT_EQ(text.substr(484, 1), "\n") << word;
        EXPECT_EQ(std::count(text.begin(), text.begin() + 485, '\n'), 7) << word;
        // The first word's reply becomes the reference for the other three.
        if (first.empty()) first = text.substr(0, 485);
        EXPECT_EQ(text.substr(0, 485), first) << word;
    }
}

TEST(CommandLoop, CompilerDescribesThisBuild) {
    std::string out = run("compiler\nquit\n");
    size_t at = out.find("\nCompiled by                : ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find(std::string("Compilation architecture   : x86-64-") + VARKON_TEST_ARCH),
              std::string::npos);
    // If the settings line is missing, at(0) throws and the test fails rather than reading past
    // the end of the vector.
    std::string settings = lines_starting(out, "Compilation settings       : ").at(0);
    const std::string arch = VARKON_TEST_ARCH;
    // The expected flags follow the architecture the test was built for: BMI2 appears only for
    // "bmi2", while AVX2 appears for every value but "modern".
    EXPECT_EQ(settings.find(" BMI2") != std::string::npos, arch == "bmi2");
    EXPECT_EQ(settings.find(" AVX2") != std::string::npos, arch != "modern");
    EXPECT_NE(settings.find("64bit"), std::string::npos);
    EXPECT_NE(settings.find(" SSE41 SSSE3 SSE2 POPCNT"), std::string::npos);
    // The text ends with a newline before the end of line: an empty line follows.
    EXPECT_NE(out.find("Compiler __VERSION__ macro : "), std::string::npos);
    size_t macro = out.find("Compiler __VERSION__ macro : ");
    size_t eol = out.find('\n', macro);
    ASSERT_NE(eol, std::string::npos);
    EXPECT_EQ(out.substr(eol, 2), "\n\n");
}

}  // namespace
}  // namespace Tavrek::Test
