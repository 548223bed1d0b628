// Tablebases over pipes: registration, the "d" lines, searches that the
// tables rank and probe, a table file that ends the engine, and table names
// that are not files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/go_support.h"
#include "support/temp_tree.h"
#include "support/test_data.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;

const std::string REPO_TABLES = repo_data("syzygy");
const std::string SHARED_TABLES = shared_data("syzygy");

bool shared_tables_present() { return std::filesystem::exists(SHARED_TABLES + "/KRPvKR.rtbw"); }

// The "d" lines of a position that begin "Tablebases".
std::vector<std::string> tablebase_lines(EngineProcess& e, const std::string& fen) {
    e.send("position fen " + fen);
    e.send("d");
    std::vector<std::string> seen, found;
    e.wait_for("Checkers:", nullptr, &seen);
    e.send("isready");
    e.wait_for("readyok", nullptr, &seen);
    for (const auto& l : seen)
        if (l.rfind("Tablebases", 0) == 0) found.push_back(l);
    return found;
}

// The last "info ... score" line of a search to the given depth.
GoResult search(EngineProcess& e, const std::string& fen, int depth, std::string& last_info) {
    e.send("position fen " + fen);
    e.send("go depth " + std::to_string(depth));
    GoResult r = read_until_bestmove(e);
    for (const auto& l : r.lines)
        if (l.find(" score ") != std::string::npos) last_info = l;
    return r;
}

TEST(SyzygyE2E, CountLineAndBoardPrintout) {
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + REPO_TABLES);
    std::string line;
    ASSERT_TRUE(e.wait_for("info string Found", &line));
    EXPECT_EQ(line, "info string Found 35 tablebases");

    const struct {
        std::string fen;
        std::vector<std::string> lines;
    } cases[] = {
        {"8/8/8/5K2/8/8/3k4/5Q2 b - - 0 1", {"Tablebases WDL:   -2 (1)", "Tablebases DTZ:  -12 (1)"}},
        {"8/8/8/8/3k4/8/2r5/K1Q5 w - - 0 1", {"Tablebases WDL:    2 (2)", "Tablebases DTZ:    1 (2)"}},
        // Castling rights, or more pieces than the largest table: no lines.
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {}},
        {"8/8/8/8/1k2P3/8/5K1r/6R1 w - - 0 1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tablebase_lines(e, c.fen), c.lines) << c.fen;

    e.send("setoption name SyzygyPath value <empty>");
    EXPECT_TRUE(tablebase_lines(e, cases[0].fen).empty());
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// The experience listing prints the same board, tablebase lines included.
TEST(SyzygyE2E, ExperienceListingShowsTheTablebaseLines) {
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + REPO_TABLES);
    e.send("position fen 8/8/8/5K2/8/8/3k4/5Q2 b - - 0 1");
    e.send("exp");
    std::vector<std::string> seen, found;
    ASSERT_TRUE(e.wait_for("Experience: ", nullptr, &seen));
    for (const auto& l : seen)
        if (l.rfind("Tablebases", 0) == 0) found.push_back(l);
    EXPECT_EQ(found, (std::vector<std::string>{"Tablebases WDL:   -2 (1)", "Tablebases DTZ:  -12 (1)"}));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(SyzygyE2E, FivePieceBoardPrintout) {
    if (!shared_tables_present()) GTEST_SKIP() << "shared 5-piece tables absent: " << SHARED_TABLES;
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + SHARED_TABLES);
    // KRPvKR, from the probe oracle: a win 17 plies from zeroing.
    EXPECT_EQ(tablebase_lines(e, "8/8/8/8/1k2P3/8/5K1r/6R1 w - - 0 1"),
              (std::vector<std::string>{"Tablebases WDL:    2 (1)", "Tablebases DTZ:   17 (1)"}));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(SyzygyE2E, WonFivePiecePositionIsPlayedAsATablebaseWin) {
    if (!shared_tables_present()) GTEST_SKIP() << "shared 5-piece tables absent: " << SHARED_TABLES;
    // KRPvKR won for white (probe oracle: WDL 2, DTZ 3).
    const std::string fen = "8/8/6P1/6K1/3k4/8/7R/6r1 w - - 0 1";
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + SHARED_TABLES);
    std::string info;
    const GoResult r = search(e, fen, 10, info);
    ASSERT_TRUE(r.ok);
    SCOPED_TRACE(info);
    ASSERT_EQ(info_field(info, "score"), "cp");
    // A tablebase win reads 20000 at the root, less one per ply further on.
    EXPECT_GT(std::stoi(info_field(info, "cp")), 19754);
    EXPECT_GT(std::stoi(info_field(info, "tbhits")), 0);
    // The move keeps the win: the opponent is left lost.
    EXPECT_EQ(tablebase_lines(e, fen + " moves " + r.bestmove).at(0).substr(0, 20), "Tablebases WDL:   -2");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(SyzygyE2E, DrawnAndSmallerEndings) {
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + REPO_TABLES);
    std::string info;
    // KPvKR drawn (probe oracle: WDL 0).
    ASSERT_TRUE(search(e, "2K5/8/8/3P4/5r1k/8/8/8 w - - 0 1", 10, info).ok);
    EXPECT_EQ(info_field(info, "score") + " " + info_field(info, "cp"), "cp 0") << info;
    // Five pieces are beyond the tables: the root is searched, and the node
    // searches probe once the rook trade reaches four.
    ASSERT_TRUE(search(e, "8/8/4k3/8/8/3r4/3PK3/3R4 w - - 0 1", 10, info).ok);
    EXPECT_GT(std::stoi(info_field(info, "tbhits")), 0) << info;
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

class SyzygyFatal : public TempTreeFixture {
protected:
    SyzygyFatal() : TempTreeFixture("varkon_tb_fatal_") {}
};

TEST_F(SyzygyFatal, TableFileOfWrongSizeEndsTheEngine) {
    write("KQvK.rtbw", std::string(100, 'x'));
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + root());
    std::string line;
    ASSERT_TRUE(e.wait_for("info string Found", &line));
    EXPECT_EQ(line, "info string Found 1 tablebases");
    e.send("position fen 8/8/8/3k4/8/8/8/Q3K3 w - - 0 1");
    e.send("d");
    EXPECT_EQ(e.wait_exit(), 1);
    EXPECT_NE(e.stderr_text().find("Corrupt tablebase file " + root() + "/KQvK.rtbw\n"), std::string::npos)
        << e.stderr_text();
}

// An empty file is a missing table, not a damaged one: the engine reports it
// once and plays on without it.
TEST_F(SyzygyFatal, EmptyTableFileIsReportedOnceAndTreatedAsAbsent) {
    write("KQvK.rtbw", "");
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + root());
    ASSERT_TRUE(e.wait_for("info string Found 1 tablebases"));
    e.send("position fen 8/8/8/3k4/8/8/8/Q3K3 w - - 0 1");
    e.send("d");
    e.send("go depth 6");
    std::string best;
    ASSERT_TRUE(e.wait_for("bestmove", &best));
    EXPECT_NE(best, "bestmove (none)");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
    const std::string err = e.stderr_text();
    const std::string message = "Corrupted table in file " + root() + "/KQvK.rtbw\n";
    const size_t first = err.find(message);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(message, first + 1), std::string::npos) << err;
}

// A named pipe under a table's name: opening it for reading would wait for a
// writer that never comes. It counts as no table, like a folder of that name,
// and nothing waits for it.
class SyzygyPipe : public TempTreeFixture {
protected:
    SyzygyPipe() : TempTreeFixture("varkon_tb_pipe_") {}
    void make_pipe(const std::string& name) { ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0) << path(name); }
    void copy_table(const std::string& name) {
        std::filesystem::copy_file(REPO_TABLES + "/" + name, path(name));
    }
};

TEST_F(SyzygyPipe, PipeAsWdlFileIsNotRegistered) {
    make_pipe("KQvK.rtbw");
    copy_table("KRvK.rtbw");
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + root());
    e.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen)) << "registration waits on the pipe";
    EXPECT_NE(std::find(seen.begin(), seen.end(), "info string Found 1 tablebases"), seen.end());
    // KRvK is there, KQvK is not: its probe fails.
    EXPECT_EQ(tablebase_lines(e, "8/8/8/8/8/2k5/8/KR6 w - - 0 1")[0], "Tablebases WDL:    2 (1)");
    EXPECT_EQ(tablebase_lines(e, "8/8/8/8/8/2k5/8/KQ6 w - - 0 1"),
              (std::vector<std::string>{"Tablebases WDL:    0 (0)", "Tablebases DTZ:    0 (0)"}));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SyzygyPipe, PipeAsDtzFileIsAMissingDtzTable) {
    copy_table("KQvK.rtbw");
    make_pipe("KQvK.rtbz");
    const std::string fen = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
    EngineProcess e;
    e.send("setoption name SyzygyPath value " + root());
    ASSERT_TRUE(e.wait_for("info string Found 1 tablebases"));
    // The root ranking asks for the DTZ table first.
    e.send("position fen " + fen);
    e.send("go depth 5");
    const GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok) << "the root ranking waits on the pipe";
    EXPECT_TRUE(legal_line(fen, r.bestmove)) << r.bestmove;
    // The WDL table answers, the DTZ probe fails.
    EXPECT_EQ(tablebase_lines(e, fen),
              (std::vector<std::string>{"Tablebases WDL:    2 (1)", "Tablebases DTZ:    0 (0)"}));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
}  // namespace Tavrek::Test
