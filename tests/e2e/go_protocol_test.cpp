// "go" over pipes: one "bestmove" per search, legal moves, and the GUI's
// control words during a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/go_support.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(GoProtocol, OneBestmovePerGoAndNoneForPerft) {
    EngineProcess e;
    e.send("position startpos");
    e.send("go depth 3");
    e.send("go depth 2");
    e.send("go nodes 500");
    e.send("go perft 2");
    e.send("position startpos moves e2e4");
    e.send("go depth 1");
    e.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
    // Let any stray output arrive, then close.
    e.send("isready");
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
    e.send("quit");
    for (auto& l : e.read_all()) seen.push_back(l);
    EXPECT_EQ(count_prefix(seen, "bestmove "), 4u);
    EXPECT_EQ(count_prefix(seen, "Nodes searched: "), 1u);
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, BestmoveAndPonderAreLegal) {
    const struct {
        std::string fen, go;
    } cases[] = {
        {START, "go depth 6"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 5"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go nodes 20000"},
        // In check, few replies.
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "go depth 4"},
        // Castling both ways, en passant available.
        {"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", "go depth 4"},
    };
    EngineProcess e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        e.send("position fen " + c.fen);
        e.send(c.go);
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(legal_line(c.fen, r.bestmove)) << r.bestmove;
        if (!r.ponder.empty()) {
            EXPECT_TRUE(legal_line(c.fen, r.bestmove, r.ponder)) << r.ponder;
        }
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// A weakened choice swaps another searched root move to the front; it must
// still be a legal move of the position, with a legal reply.
TEST(GoProtocol, WeakenedPlayGivesLegalMoves) {
    const char* settings[][2] = {{"Skill Level", "0"}, {"Skill Level", "7"}, {"UCI_LimitStrength", "true"}};
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    for (const auto& s : settings) {
        SCOPED_TRACE(s[0]);
        EngineProcess e;
        e.send(std::string("setoption name ") + s[0] + " value " + s[1]);
        e.send("position fen " + fen);
        for (int i = 0; i < 3; ++i) {
            e.send("go depth 7");
            GoResult r = read_until_bestmove(e);
            ASSERT_TRUE(r.ok);
            EXPECT_TRUE(legal_line(fen, r.bestmove)) << r.bestmove;
            if (!r.ponder.empty()) {
                EXPECT_TRUE(legal_line(fen, r.bestmove, r.ponder)) << r.ponder;
            }
        }
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0);
    }
}

TEST(GoProtocol, InfiniteWaitsForStop) {
    EngineProcess e;
    e.send("position startpos");
    ASSERT_TRUE(e.wait_ready());
    e.send("go infinite");
    std::vector<std::string> seen;
    EXPECT_FALSE(e.wait_for("bestmove", nullptr, &seen, 700ms));
    e.send("stop");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(legal_line(START, r.bestmove));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// A limit reached, or a mate found, ends the thinking but "bestmove" still
// waits for the GUI's word.
TEST(GoProtocol, InfiniteWithLimitsStillWaitsForStop) {
    const char* gos[] = {"go infinite depth 2", "go infinite nodes 1000", "go infinite movetime 50",
                         "go infinite mate 1", "go infinite wtime 50 btime 50"};
    EngineProcess e;
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");  // Ra8 mates
    ASSERT_TRUE(e.wait_ready());
    for (const char* go : gos) {
        SCOPED_TRACE(go);
        e.send(go);
        EXPECT_FALSE(e.wait_for("bestmove", nullptr, nullptr, 600ms));
        e.send("stop");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, PonderWaitsForPonderhitThenPlaysAtOnce) {
    EngineProcess e;
    e.send("setoption name Ponder value true");
    e.send("position startpos moves e2e4");
    ASSERT_TRUE(e.wait_ready());
    // A clock this short is spent long before the ponderhit.
    e.send("go ponder wtime 100 btime 100");
    EXPECT_FALSE(e.wait_for("bestmove", nullptr, nullptr, 800ms));
    e.send("ponderhit");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(legal_line("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", r.bestmove));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, PonderThenStop) {
    EngineProcess e;
    e.send("position startpos");
    ASSERT_TRUE(e.wait_ready());
    e.send("go ponder wtime 60000 btime 60000");
    EXPECT_FALSE(e.wait_for("bestmove", nullptr, nullptr, 500ms));
    e.send("stop");
    ASSERT_TRUE(read_until_bestmove(e).ok);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, IsreadyDuringASearch) {
    EngineProcess e;
    e.send("position startpos");
    e.send("go infinite");
    std::this_thread::sleep_for(200ms);
    e.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
    EXPECT_EQ(count_prefix(seen, "bestmove"), 0u);
    e.send("stop");
    ASSERT_TRUE(read_until_bestmove(e).ok);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// Commands that need an idle search, sent during one that only "stop"
// would end, must not lock up the command loop: "stop" is still read and
// obeyed, and the command then runs. An infinite search that its own limit
// has ended already still holds its "bestmove" (and the waiting command)
// until the "stop".
TEST(GoProtocol, WaitingCommandsDuringAnInfiniteSearch) {
    const struct {
        const char* command;
        size_t bestmoves;  // the infinite search's and the command's own
    } cases[] = {{"setoption name MultiPV value 1", 1},
                 {"go depth 1", 2},
                 {"ucinewgame", 1},
                 {"go ponder depth 1", 2}};
    EngineProcess e;
    e.send("position startpos");
    for (const char* go : {"go infinite", "go infinite nodes 1000", "go infinite movetime 20"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(go) + " / " + c.command);
            e.send(go);
            std::this_thread::sleep_for(100ms);
            e.send(c.command);
            EXPECT_FALSE(e.wait_for("bestmove", nullptr, nullptr, 300ms));
            e.send("stop");
            ASSERT_TRUE(read_until_bestmove(e).ok);
            // The "stop" also reaches the search that the waiting "go" starts,
            // a pondering one too.
            if (c.bestmoves == 2) {
                ASSERT_TRUE(read_until_bestmove(e).ok);
            }
            e.send("isready");
            std::vector<std::string> seen;
            ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
            EXPECT_EQ(count_prefix(seen, "bestmove "), 0u);
        }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// A command that waits for a search with a limit far away must not keep
// "stop" and "quit" from it: they act at once, the waiting command runs after
// the search, and the lines after it keep their order.
TEST(GoProtocol, StopReachesALimitedSearchBehindAWaitingCommand) {
    const struct {
        const char* go;
        const char* waiting;
        size_t own_bestmoves;  // "bestmove" lines of the waiting command itself
    } cases[] = {{"go mate 2", "ucinewgame", 0},
                 {"go depth 60", "setoption name Hash value 32", 0},
                 {"go nodes 2000000000", "go depth 1", 1},
                 {"go movetime 600000", "setoption name MultiPV value 1", 0}};
    EngineProcess e;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.waiting);
        e.send("position startpos");
        ASSERT_TRUE(e.wait_ready());
        e.send(c.go);
        // Well into the search before the waiting command comes.
        ASSERT_TRUE(e.wait_for("info depth 5 "));
        e.send(c.waiting);
        e.send("stop");
        // The stopped search's "bestmove", then the waiting command's own.
        for (size_t i = 0; i < 1 + c.own_bestmoves; ++i) ASSERT_TRUE(read_until_bestmove(e).ok);
        e.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
        EXPECT_EQ(count_prefix(seen, "bestmove "), 0u);
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, QuitReachesALimitedSearchBehindAWaitingCommand) {
    EngineProcess e;
    e.send("position startpos");
    ASSERT_TRUE(e.wait_ready());
    e.send("go depth 60");
    ASSERT_TRUE(e.wait_for("info depth 6 "));
    e.send("setoption name MultiPV value 1");
    e.send("quit");
    const std::vector<std::string> rest = e.read_all();
    EXPECT_EQ(e.wait_exit(), 0);
    EXPECT_EQ(count_prefix(rest, "bestmove "), 1u);
    // What the stopped search learned is saved on the way out.
    EXPECT_EQ(count_prefix(rest, "info string Saved 1 PV and 0 MultiPV entries to experience file: "), 1u);
    EXPECT_EQ(std::filesystem::file_size(e.workdir() + "/Varkon.exp"), 26u + 24u);
}

// The next "go" right after a "bestmove" must not lose its "stop" to the
// winding down of the search before it.
TEST(GoProtocol, BackToBackInfiniteSearches) {
    EngineProcess e;
    e.send("position startpos");
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // Sent the moment the last "bestmove" is read, while its search may
        // still be parking.
        e.send_raw(i % 2 ? "go infinite\nstop\n" : "go infinite nodes 300\nstop\n");
        ASSERT_TRUE(read_until_bestmove(e).ok);
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, MovetimeIsHonoured) {
    EngineProcess e;
    e.send("position startpos");
    e.send("isready");
    ASSERT_TRUE(e.wait_for("readyok"));
    const auto t0 = std::chrono::steady_clock::now();
    e.send("go movetime 200");
    GoResult r = read_until_bestmove(e);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    ASSERT_TRUE(r.ok);
    // Only the lower bound is firm; a loaded machine may take longer.
    EXPECT_GE(ms.count(), 190);
    EXPECT_TRUE(legal_line(START, r.bestmove));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, QuitDuringASearchExitsCleanly) {
    for (const char* go :
         {"go infinite", "go infinite nodes 1000", "go ponder wtime 1000 btime 1000", "go depth 30"}) {
        SCOPED_TRACE(go);
        EngineProcess e;
        e.send("setoption name Threads value 2");
        e.send("position startpos");
        e.send(go);
        std::this_thread::sleep_for(300ms);
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0);
    }
}

// With no input left, a search that only "stop" would end is stopped; the
// same holds for an infinite one that its limit has ended, with or without
// a command waiting for it.
TEST(GoProtocol, EndOfInputDuringASearchExitsCleanly) {
    for (const char* waiting : {"", "ucinewgame"})
        for (const char* go : {"go infinite", "go infinite nodes 1000"}) {
            SCOPED_TRACE(std::string(go) + " / " + waiting);
            EngineProcess e;
            e.send("position startpos");
            e.send(go);
            std::this_thread::sleep_for(200ms);
            if (*waiting) e.send(waiting);
            e.close_input();
            const std::vector<std::string> rest = e.read_all();
            EXPECT_EQ(e.wait_exit(), 0);
            EXPECT_EQ(count_prefix(rest, "bestmove "), 1u);
        }
}

TEST(GoProtocol, ArgumentModeNeverHangs) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {{{"go", "depth", "5"}},
                 {{"go", "infinite"}},
                 {{"go", "ponder"}},
                 {{"go"}},
                 {{"go", "nodes", "3000"}},
                 // The start position has no mate: only the exit can stop it.
                 {{"go", "mate", "3"}}};
    for (const auto& c : cases) {
        std::string out;
        const int status = run_engine(c.args, "", out);
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "go");
        EXPECT_EQ(status, 0);
        const auto lines = split_lines(out);
        ASSERT_EQ(count_prefix(lines, "bestmove "), 1u);
        const auto it =
            std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("bestmove ", 0) == 0; });
        EXPECT_TRUE(legal_line(START, it->substr(9, it->find(' ', 9) - 9)));
    }
    // The one-shot search runs to its limit rather than being cut short.
    std::string out;
    ASSERT_EQ(run_engine({"go", "depth", "5"}, "", out), 0);
    EXPECT_NE(out.find("info depth 5 "), std::string::npos);
}

TEST(GoProtocol, SearchmovesWithoutALegalMoveSearchesAll) {
    EngineProcess e;
    e.send("position startpos");
    e.send("go depth 3 searchmoves e2e5 a1a1 zz");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(legal_line(START, r.bestmove)) << r.bestmove;

    e.send("go depth 3 searchmoves a2a3 h2h3");
    r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.bestmove == "a2a3" || r.bestmove == "h2h3") << r.bestmove;
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(GoProtocol, ExtremeClocksGiveALegalMove) {
    const char* gos[] = {
        "go wtime -5000 btime 60000",
        "go wtime 0 btime 60000",
        "go wtime 0 btime 0 winc 1000 binc 1000",
        "go wtime 1 btime 1 winc -100 binc -100",
        "go wtime 50 btime 50 movestogo -3",
        "go wtime 500 btime 500 movestogo 1000000",
        "go wtime 500 btime 500 movestogo 1",
        "go wtime 9223372036854775807 btime 9223372036854775807 winc 9223372036854775807 movetime 300",
        "go wtime -9223372036854775808 btime 10 winc -9223372036854775808",
    };
    EngineProcess e;
    e.send("setoption name Move Overhead value 5000");
    e.send("setoption name Slow Mover value 10");
    e.send("position startpos");
    for (const char* go : gos) {
        SCOPED_TRACE(go);
        e.send(go);
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(legal_line(START, r.bestmove));
    }
    e.send("setoption name nodestime value 1000");
    e.send("go wtime 100 btime 100");
    ASSERT_TRUE(read_until_bestmove(e).ok);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// With "nodestime" the clock is a node budget kept over the game; a perft
// between two moves counts moves and must leave that budget as it was, so
// the next search spends what an engine that ran no perft spends.
TEST(GoProtocol, PerftWithAClockLeavesTheNodeBudget) {
    int64_t nodes[2] = {-1, -1};
    for (const bool with_perft : {false, true}) {
        SCOPED_TRACE(with_perft);
        EngineProcess e;
        e.send("setoption name Experience Enabled value false");
        e.send("setoption name nodestime value 1");
        e.send("ucinewgame");
        e.send("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        if (with_perft) {
            e.send("go perft 1 wtime 5000 btime 5000");
            ASSERT_TRUE(e.wait_for("Nodes searched"));
        }
        e.send("go wtime 100000 btime 100000 movestogo 1");
        const GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        nodes[with_perft] = last_info_number(r, "nodes");
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0);
    }
    // A budget taken from the perft's clock would stop near 5000 nodes.
    EXPECT_GT(nodes[0], 20000);
    EXPECT_EQ(nodes[1], nodes[0]);
}

}  // namespace
}  // namespace Tavrek::Test
