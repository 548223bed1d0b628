// What "go" answers: mates, MultiPV lines, positions without moves, perft,
// and the output of several threads.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "e2e/go_support.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;

TEST(GoSearch, MateInTwo) {
    // 1. Kc7 Ka7 2. Ra1#; no mate in one.
    const std::string fen = "k7/8/2K5/8/8/8/8/1R6 w - - 0 1";
    EngineProcess e;
    e.send("position fen " + fen);
    e.send("go mate 2");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bestmove, "c6c7");
    bool saw_mate_2 = false;
    for (const auto& l : r.lines) saw_mate_2 |= l.find(" score mate 2 ") != std::string::npos;
    EXPECT_TRUE(saw_mate_2);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoSearch, MultiPvThreeLines) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    EngineProcess e;
    e.send("setoption name MultiPV value 3");
    e.send("position fen " + fen);
    e.send("go depth 6");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    // The last three info lines with "multipv" are the final report.
    std::vector<std::string> pv_lines;
    for (const auto& l : r.lines)
        if (l.rfind("info depth 6 ", 0) == 0 && l.find(" multipv ") != std::string::npos)
            pv_lines.push_back(l);
    ASSERT_GE(pv_lines.size(), 3u);
    pv_lines.erase(pv_lines.begin(), pv_lines.end() - 3);
    std::set<std::string> first_moves;
    int previous = 1 << 30;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(pv_lines[i]);
        EXPECT_EQ(info_field(pv_lines[i], "multipv"), std::to_string(i + 1));
        ASSERT_EQ(info_field(pv_lines[i], "score"), "cp");
        const int cp = std::stoi(info_field(pv_lines[i], "cp"));
        EXPECT_LE(cp, previous);
        previous = cp;
        const std::string move = info_field(pv_lines[i], "pv");
        EXPECT_TRUE(legal_line(fen, move));
        first_moves.insert(move);
    }
    EXPECT_EQ(first_moves.size(), 3u);
    EXPECT_EQ(r.bestmove, info_field(pv_lines[0], "pv"));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoSearch, RootsWithoutMoves) {
    const struct {
        std::string fen, score;
    } cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},  // checkmated
        {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},     // stalemated
    };
    EngineProcess e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        e.send("position fen " + c.fen);
        e.send("go depth 5");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.bestmove, "(none)");
        EXPECT_TRUE(r.ponder.empty());
        bool saw = false;
        for (const auto& l : r.lines) saw |= l == c.score;
        EXPECT_TRUE(saw) << c.score;
    }
    // Infinite on a mated root still waits for "stop".
    e.send("go infinite");
    EXPECT_FALSE(e.wait_for("bestmove", nullptr, nullptr, 400ms));
    e.send("stop");
    ASSERT_TRUE(read_until_bestmove(e).ok);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoSearch, PerftFiveFromTheStart) {
    EngineProcess e;
    e.send("position startpos");
    e.send("go perft 5");
    std::string line;
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("Nodes searched: ", &line, &seen));
    EXPECT_EQ(line, "Nodes searched: 4865609");
    e.send("isready");
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
    for (const auto& l : seen) EXPECT_NE(l.rfind("bestmove", 0), 0u) << l;
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// Every line that several searching threads cause is whole: an info line,
// "bestmove" or "readyok", each matching its full pattern.
TEST(GoSearch, FourThreadsNeverInterleave) {
    const std::regex info(
        R"(info depth \d+ seldepth \d+ multipv \d+ score (cp|mate) -?\d+( lowerbound| upperbound)? nodes \d+ nps \d+ hashfull \d+ tbhits \d+ time \d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+)");
    const std::regex currmove(R"(info depth \d+ currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber \d+)");
    const std::regex best(R"(bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?)");
    EngineProcess e;
    e.send("setoption name Threads value 4");
    e.send("setoption name MultiPV value 2");
    // Each "go" searches: the second would otherwise play the first one's
    // result from experience.
    e.send("setoption name Experience Book value false");
    e.send("position startpos moves d2d4 d7d5 c2c4");
    std::vector<std::string> all;
    for (int i = 0; i < 3; ++i) {
        e.send("go movetime 700");
        e.send("isready");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        all.insert(all.end(), r.lines.begin(), r.lines.end());
    }
    e.send("quit");
    for (auto& l : e.read_all()) all.push_back(l);
    EXPECT_EQ(e.wait_exit(), 0);
    size_t checked = 0;
    for (const auto& l : all) {
        if (l.rfind("info string", 0) == 0 || l.empty()) continue;
        if (l.rfind("info", 0) != 0 && l.rfind("bestmove", 0) != 0 && l != "readyok")
            continue;  // start-up text
        ++checked;
        EXPECT_TRUE(std::regex_match(l, info) || std::regex_match(l, currmove) || std::regex_match(l, best) ||
                    l == "readyok")
            << l;
    }
    EXPECT_GT(checked, 6u);
}

TEST(GoSearch, ThreadsChangedBetweenSearches) {
    EngineProcess e;
    e.send("position startpos moves e2e4 c7c5");
    for (int threads : {4, 1, 3, 8, 2}) {
        SCOPED_TRACE(threads);
        e.send("setoption name Threads value " + std::to_string(threads));
        e.send("go depth 8");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        e.send("go infinite");
        e.send("isready");
        ASSERT_TRUE(e.wait_for("readyok", nullptr, nullptr));
        e.send("stop");
        ASSERT_TRUE(read_until_bestmove(e).ok);
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// Black's queen on d5 hangs to the pawn: any searched move takes it, while
// the first move generated is a2a3.
const std::string HANGING_QUEEN = "rnb1kbnr/ppp1pppp/8/3q4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3";

// A clock that the time plan finds spent at once, or a movetime met within
// the first nodes, still plays a move searched to depth 1 at least. Each
// search follows "ucinewgame", after which the limits are polled at the very
// first node.
TEST(GoSearch, ASpentClockStillPlaysASearchedMove) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* go;
        // One thread on a spent clock: after the first iteration, the next
        // poll of the limits (512 nodes on) ends the search.
        bool spent_on_one_thread;
        int repeats;  // a movetime is met in the first nodes only now and then
    };
    const Case cases[] = {
        {"half a second", {}, "go wtime 500 btime 500", true, 8},
        {"50 ms", {}, "go wtime 50 btime 50", true, 8},
        {"four threads", {"Threads value 4"}, "go wtime 300 btime 300", false, 8},
        {"overhead 1000", {"Move Overhead value 1000"}, "go wtime 45000 btime 45000", true, 8},
        {"overhead 5000", {"Move Overhead value 5000"}, "go wtime 200000 btime 200000", true, 8},
        {"movetime 1", {}, "go movetime 1", false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e;
        e.send("setoption name Experience Enabled value false");
        for (const std::string& o : c.options) e.send("setoption name " + o);
        for (int i = 0; i < c.repeats; ++i) {
            SCOPED_TRACE(i);
            e.send("ucinewgame");
            e.send("position fen " + HANGING_QUEEN);
            e.send(c.go);
            const GoResult r = read_until_bestmove(e);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.bestmove, "e4d5");
            if (c.spent_on_one_thread) EXPECT_LT(last_info_number(r, "nodes"), 1000);
        }
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0);
    }
}

// "go infinite" ends its thinking at its "movetime" or "nodes" limit, and
// "bestmove" still waits for "stop".
TEST(GoSearch, InfiniteEndsAtItsMovetimeAndNodeLimit) {
    struct Case {
        const char* go;
        const char* key;  // the last info line's field that shows the end
        int64_t bound;    // ...staying below it
    };
    // The pause before "stop" is four times any bound: a search that ran on
    // to the "stop" shows far more.
    constexpr auto pause = 2000ms;
    const Case cases[] = {
        {"go infinite nodes 5000", "nodes", 5100},
        {"go infinite movetime 50", "time", 500},
    };
    EngineProcess e;
    e.send("setoption name Experience Enabled value false");
    e.send("position startpos");
    ASSERT_TRUE(e.wait_ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        e.send(c.go);
        std::vector<std::string> before_stop;
        EXPECT_FALSE(e.wait_for("bestmove", nullptr, &before_stop, pause));
        e.send("stop");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        r.lines.insert(r.lines.begin(), before_stop.begin(), before_stop.end());
        const int64_t v = last_info_number(r, c.key);
        EXPECT_GT(v, 0);
        EXPECT_LT(v, c.bound);
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
}  // namespace Tavrek::Test
