// Perft against counts computed by an independent library.
#include "board/perft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_print.h"
#include "board/board_test_env.h"
#include "board/movegen.h"
#include "support/test_data.h"

namespace Tavrek::Testing {
namespace {

struct PerftCase {
    std::string fen;
    bool chess960;
    int depth;
    uint64_t nodes;
};

// Lines "FEN;std|960;depth;nodes".
std::vector<PerftCase> read_cases(const std::string& name) {
    // A file that cannot be opened leaves this list empty, which run_file turns into a failure.
    std::vector<PerftCase> cases;
    std::ifstream in(Test::repo_data("oracles/" + name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string fen, kind, depth, nodes;
        // The last getline has no ';' delimiter, so it takes the rest of the line. A line with
        // fewer than four fields, such as an empty one, is skipped without a message, while a
        // depth or node field that does not start with a number makes the conversion throw and
        // fails the test.
        if (std::getline(ss, fen, ';') && std::getline(ss, kind, ';') && std::getline(ss, depth, ';') &&
            std::getline(ss, nodes))
            cases.push_back({fen, kind == "960", std::stoi(depth), std::stoull(nodes)});
    }
    return cases;
}

// At depth 1 the legal moves are counted without being made. Depth 0 gives the same number, not
// the single node of the position itself.
uint64_t perft(Position& pos, int depth) {
    return depth <= 1 ? MoveList(pos).size() : perft_count(pos, depth);
}

void run_file(const std::string& name, uint64_t max_nodes) {
    const auto cases = read_cases(name);
    // The oracle files are part of the repository: a missing one is a fault.
    ASSERT_FALSE(cases.empty()) << "oracle file " << name << " not found";
    // Counts the cases that got past the node limit, so that a limit which filters out the whole
    // file fails below instead of passing with nothing checked.
    int run = 0;
    for (const PerftCase& c : cases) {
        if (c.nodes > max_nodes) continue;
        TestPosition tp(c.fen, c.chess960);
        EXPECT_EQ(perft(tp.pos, c.depth), c.nodes) << c.fen << " depth " << c.depth;
        // Compared with a fresh set-up, not with c.fen, because reading a FEN can change its text,
        // for instance by dropping an en-passant square on which no capture is possible.
        EXPECT_EQ(tp.pos.to_fen(), TestPosition(c.fen, c.chess960).pos.to_fen()) << "position changed";
        ++run;
    }
    EXPECT_GT(run, 0);
}

TEST(Perft, RandomGamePositions) { run_file("perft.csv", UINT64_MAX); }

TEST(Perft, Chess960Positions) { run_file("perft960.csv", UINT64_MAX); }

// The limit applies to the expected count, so the cost is known before the search: the start
// position at depth 5 (4,865,609 nodes) would run, at depth 6 (119,060,324) it would not.
TEST(Perft, ShallowClassicPositions) { run_file("perft-deep.csv", 5'000'000); }

TEST(Perft, DeepClassicPositions) {
#ifdef VARKON_SANITIZED
    // GTEST_SKIP returns from the test body, so the call below is compiled but not reached in a
    // sanitized build.
    GTEST_SKIP() << "deep perft is too slow under sanitizers";
#endif
    run_file("perft-deep.csv", UINT64_MAX);
}

}  // namespace
}  // namespace Tavrek::Testing

namespace Tavrek::Testing {
namespace {

// Returns what perft_root prints and hands its return value back through total. The position is
// set up before the capture starts, so the text holds only the output of the count.
std::string perft_lines(const char* fen, int depth, bool chess960, uint64_t& total) {
    TestPosition tp(fen, chess960);
    ::testing::internal::CaptureStdout();
    total = perft_root(tp.pos, depth);
    return ::testing::internal::GetCapturedStdout();
}

TEST(PerftRoot, PrintsOneLinePerRootMoveInGenerationOrder) {
    uint64_t total = 0;
    std::string out = perft_lines(START_POSITION, 1, false, total);
    EXPECT_EQ(total, 20u);
    // Two full lines of 8 characters, newline included, and 3 characters of the third line make
    // 19.
    EXPECT_EQ(out.substr(0, 19), "a2a3: 1\nb2b3: 1\nc2c");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20);
    EXPECT_NE(out.find("\ng1h3: 1\n"), std::string::npos);

    // One ply deeper there are still 20 lines, but every first move now has 20 replies: 20 x 20 =
    // 400.
    out = perft_lines(START_POSITION, 2, false, total);
    EXPECT_EQ(total, 400u);
    EXPECT_EQ(out.substr(0, 9), "a2a3: 20\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20);

    // Zero and negative depths count as depth 1.
    out = perft_lines(START_POSITION, 0, false, total);
    EXPECT_EQ(total, 20u);
    out = perft_lines(START_POSITION, -3, false, total);
    EXPECT_EQ(total, 20u);
}

TEST(PerftRoot, NoLegalMovePrintsNothing) {
    // Starts at 1 so that the 0 expected below must come from perft_root. Black is mated on the
    // back rank by the rook on a8.
    uint64_t total = 1;
    EXPECT_EQ(perft_lines("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 3, false, total), "");
    EXPECT_EQ(total, 0u);
}

// The same castling move is written with the king's target square, g1, in standard chess and with
// the rook's square, h1, in Chess960.
TEST(PerftRoot, CastlingTextFollowsTheChess960Flag) {
    uint64_t total = 0;
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    EXPECT_NE(perft_lines(fen, 1, false, total).find("e1g1: 1\n"), std::string::npos);
    EXPECT_NE(perft_lines(fen, 1, true, total).find("e1h1: 1\n"), std::string::npos);
}

TEST(BoardPrint, StartPositionPicture) {
    TestPosition tp(START_POSITION);
    std::ostringstream os;
    // The key is printed in hexadecimal just before this. If that base were left on the stream, 42
    // would come out as 2A.
    print_board(os, tp.pos) << 42;
    const std::string expected =
        "\n +---+---+---+---+---+---+---+---+\n"
        " | r | n | b | q | k | b | n | r | 8\n +---+---+---+---+---+---+---+---+\n"
        " | p | p | p | p | p | p | p | p | 7\n +---+---+---+---+---+---+---+---+\n"
        " |   |   |   |   |   |   |   |   | 6\n +---+---+---+---+---+---+---+---+\n"
        " |   |   |   |   |   |   |   |   | 5\n +---+---+---+---+---+---+---+---+\n"
        " |   |   |   |   |   |   |   |   | 4\n +---+---+---+---+---+---+---+---+\n"
        " |   |   |   |   |   |   |   |   | 3\n +---+---+---+---+---+---+---+---+\n"
        " | P | P | P | P | P | P | P | P | 2\n +---+---+---+---+---+---+---+---+\n"
        " | R | N | B | Q | K | B | N | R | 1\n +---+---+---+---+---+---+---+---+\n"
        "   a   b   c   d   e   f   g   h\n"
        "\nFen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
        "\nKey: B4D30CD15A43432D"
        "\nCheckers: 42";  // the stream is back to decimal afterwards
    EXPECT_EQ(os.str(), expected);
}

TEST(BoardPrint, KeyLineUsesTheFiftyMoveAdjustedKeyAndCheckersAreListed) {
    // A counter of 20 is high enough to alter the adjusted key, and the rook on h1 checks along
    // the empty first rank.
    TestPosition tp("4k3/8/8/8/8/8/8/R3K2r w - - 20 40");
    std::ostringstream os;
    print_board(os, tp.pos);
    std::ostringstream key;
    key << std::hex << std::uppercase << std::setw(16) << std::setfill('0') << tp.pos.rule50_adjusted_key();
    // Without this difference the test could not tell which of the two keys was printed.
    ASSERT_NE(tp.pos.rule50_adjusted_key(), tp.pos.key());
    EXPECT_NE(os.str().find("\nKey: " + key.str() + "\n"), std::string::npos);
    EXPECT_NE(os.str().find("\nCheckers: h1 "), std::string::npos);
}

}  // namespace
}  // namespace Tavrek::Testing
