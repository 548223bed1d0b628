/*
 * Parses "go" lines and checks the limits that come out. parse sets up a fresh starting position
 * for each call, so no test depends on another; the position matters because searchmoves words are
 * matched against its legal moves. A number that cannot be read ends the parsing, whereas an
 * unknown word is skipped.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "board/board_test_env.h"
#include "shell/go.h"

namespace Tavrek {
namespace {

GoCommand parse(const std::string& words) {
    Testing::TestPosition tp(Testing::START_POSITION);
    std::istringstream is(words);
    return parse_go(tp.pos, is);
}

TEST(GoParse, LimitWords) {
    const GoCommand g = parse(
        "wtime 60000 btime -5 winc 1000 binc 2000 movestogo 40 depth 12 nodes 9000000000 movetime 250 mate 3 "
        "perft 4 infinite ponder");
    const SearchLimits& l = g.limits;
    EXPECT_EQ(l.time[WHITE], 60000);
    EXPECT_EQ(l.time[BLACK], -5);
    EXPECT_EQ(l.inc[WHITE], 1000);
    EXPECT_EQ(l.inc[BLACK], 2000);
    EXPECT_EQ(l.movestogo, 40);
    EXPECT_EQ(l.depth, 12);
    // Nine billion does not fit in 32 bits, so the node limit needs a wider field than the depth.
    EXPECT_EQ(l.nodes, 9000000000);
    EXPECT_EQ(l.movetime, 250);
    EXPECT_EQ(l.mate, 3);
    EXPECT_EQ(l.perft, 4);
    EXPECT_EQ(l.infinite, 1);
    EXPECT_TRUE(g.ponder);
    EXPECT_EQ(l.npmsec, 0);
    EXPECT_GT(l.start_time, 0);
    EXPECT_TRUE(l.use_time_management());
}

TEST(GoParse, Empty) {
    const GoCommand g = parse("");
    EXPECT_FALSE(g.ponder);
    EXPECT_FALSE(g.limits.use_time_management());
    EXPECT_EQ(g.limits.depth, 0);
    EXPECT_TRUE(g.limits.searchmoves.empty());
}

TEST(GoParse, UnreadableNumberEndsTheLine) {
    // "soon" is no number and leaves wtime at 0; btime and infinite after it are not taken, while
    // depth, read earlier, keeps 7.
    const GoCommand g = parse("depth 7 wtime soon btime 1000 infinite");
    EXPECT_EQ(g.limits.depth, 7);
    EXPECT_EQ(g.limits.time[WHITE], 0);
    EXPECT_EQ(g.limits.time[BLACK], 0);
    EXPECT_EQ(g.limits.infinite, 0);
}

TEST(GoParse, SearchmovesTakesTheRestOfTheLine) {
    const GoCommand g = parse("depth 3 searchmoves e2e4 e2e5 g1f3 depth 9");
    // "depth" and "9" are move words here too.
    ASSERT_EQ(g.limits.searchmoves.size(), 5u);
    EXPECT_NE(g.limits.searchmoves[0], MOVE_NONE);
    EXPECT_EQ(g.limits.searchmoves[1], MOVE_NONE);  // no legal move: kept as 0
    EXPECT_NE(g.limits.searchmoves[2], MOVE_NONE);
    EXPECT_EQ(g.limits.searchmoves[3], MOVE_NONE);
    EXPECT_EQ(g.limits.searchmoves[4], MOVE_NONE);
    // The later "depth 9" was consumed as two move words, so the first value stands.
    EXPECT_EQ(g.limits.depth, 3);
}

TEST(GoParse, UnknownWordsAreIgnored) {
    const GoCommand g = parse("fast depth 4 please nodes 100");
    EXPECT_EQ(g.limits.depth, 4);
    EXPECT_EQ(g.limits.nodes, 100);
}

}  // namespace
}  // namespace Tavrek
