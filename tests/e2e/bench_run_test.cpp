// "bench" over pipes: its report on standard error, the searches' output on
// standard output, and node counts that are the same on every run and build.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/go_support.h"
#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

struct BenchRun {
    int status = -1;
    std::string out, err;
    std::string nodes;  // the "Nodes searched  : " figure
};

// `setup` is sent before "bench" (a "position" line for the source "current"),
// `after` after it; either may hold several lines.
BenchRun run_bench(const std::string& words, const std::string& executable = VARKON_ENGINE_PATH,
                   const std::string& setup = "", const std::string& after = "") {
    BenchRun r;
    EngineProcess e({}, "", executable);
    if (!setup.empty()) e.send(setup);
    e.send("bench " + words);
    if (!after.empty()) e.send(after);
    e.send("quit");
    for (const auto& l : e.read_all()) r.out += l + "\n";
    r.status = e.wait_exit();
    r.err = e.stderr_text();
    const std::string key = "\nNodes searched  : ";
    const auto p = r.err.find(key);
    if (p != std::string::npos)
        r.nodes = r.err.substr(p + key.size(), r.err.find('\n', p + key.size()) - p - key.size());
    return r;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(BenchRun, DefaultListAtLowDepth) {
    const BenchRun a = run_bench("16 1 4");
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(count(a.err, "\nPosition: "), 48u);
    EXPECT_NE(a.err.find("\nPosition: 1/48 (rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1)\n"),
              std::string::npos);
    EXPECT_NE(a.err.find("\nPosition: 48/48 ("), std::string::npos);
    EXPECT_NE(a.err.find("\n===========================\nTotal time (ms) : "), std::string::npos);
    EXPECT_NE(a.err.find("\nNodes/second    : "), std::string::npos);
    EXPECT_EQ(count(a.out, "bestmove "), 48u);
    ASSERT_FALSE(a.nodes.empty());
    EXPECT_GT(std::stoull(a.nodes), 0u);

    // One thread, fixed depth: the same tree every time.
    const BenchRun b = run_bench("16 1 4");
    EXPECT_EQ(a.nodes, b.nodes);
}

// The node count of the default "bench" fingerprints the search and the
// network: a change to either that is meant changes this figure in the same
// commit, whose message says "Bench: N"; any other change must leave it alone.
constexpr const char* DEFAULT_BENCH_NODES = "2442042";

TEST(BenchRun, DefaultBenchNodeCount) {
#ifdef VARKON_SANITIZED
    GTEST_SKIP() << "the default bench is too slow under sanitizers; the release builds assert it";
#endif
    const BenchRun r = run_bench("");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "\nPosition: "), 48u);
    EXPECT_EQ(r.nodes, DEFAULT_BENCH_NODES);
}

TEST(BenchRun, CurrentPositionEval) {
    const BenchRun r = run_bench("16 1 1 current eval");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "\nPosition: "), 1u);
    EXPECT_NE(r.err.find("\nPosition: 1/1 (rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1)\n"),
              std::string::npos);
    EXPECT_EQ(r.nodes, "0");
    EXPECT_EQ(count(r.out, "bestmove"), 0u);
}

// With the perft limit the report's total is the perft count the search
// printed, not the root moves made while counting.
TEST(BenchRun, PerftLimitReportsThePerftCount) {
    struct Case {
        const char* position;
        int depth;
        const char* count;
    };
    const Case cases[] = {
        {"position startpos", 3, "8902"},
        {"position startpos moves e2e4 e7e5", 2, "835"},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, "2039"},
        {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, "43238"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const BenchRun r =
            run_bench("16 1 " + std::to_string(c.depth) + " current perft", VARKON_ENGINE_PATH, c.position);
        ASSERT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\nNodes searched: " + std::string(c.count) + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.nodes, c.count);
    }
}

// The text after the last occurrence of `key` up to the end of its line; ""
// when there is none.
std::string after_last(const std::string& text, const std::string& key) {
    const auto p = text.rfind(key);
    if (p == std::string::npos) return "";
    const auto from = p + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// "bench" shares the command loop's word on whether a valid position is set.
// After a refused "position" the source "current" is that refused state, not
// the old board set up again, and its search is answered as "go" answers it.
TEST(BenchRun, CurrentSourceAfterARefusedPositionAnswersAsGoDoes) {
    const std::string refusal =
        "info string No valid position is set; send a position command first\n"
        "bestmove (none)\n";
    struct Case {
        const char* setup;
        bool refused;
    };
    const Case cases[] = {
        {"position fen bogus", true},
        {"position startpos moves e2e4\nposition fen bogus", true},
        {"position fen bogus\nposition startpos moves e2e4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        const BenchRun r = run_bench("16 1 1 current", VARKON_ENGINE_PATH, c.setup);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(count(r.out, "Invalid FEN"), 1u) << r.out;  // the setup's own refusal only
        EXPECT_EQ(count(r.out, "bestmove "), 1u) << r.out;
        EXPECT_EQ(r.out.find(refusal) != std::string::npos, c.refused) << r.out;
        EXPECT_EQ(count(r.err, "\nPosition: 1/1 ("), 1u) << r.err;
        EXPECT_EQ(r.nodes == "0", c.refused) << r.err;  // the totals are still reported
    }
}

// "go" after "bench" searches the position the benchmark's last "position"
// command left, and refuses when that command was refused.
TEST(BenchRun, GoAfterBenchFollowsTheLastPositionItSet) {
    // The default list sets its positions after a refused one.
    const BenchRun r = run_bench("16 1 1", VARKON_ENGINE_PATH, "position fen bogus", "d\ngo depth 1");
    ASSERT_EQ(r.status, 0);
    const std::string shown = after_last(r.err, "\nPosition: 48/48 (");
    ASSERT_FALSE(shown.empty()) << r.err;
    const std::string last = shown.substr(0, shown.size() - 1);  // without the ")"
    EXPECT_EQ(after_last(r.out, "\nFen: "), last) << r.out;
    const std::string move = after_last(r.out, "\nbestmove ");
    EXPECT_TRUE(legal_line(last, move.substr(0, move.find(' ')))) << last << ": " << move;
    EXPECT_EQ(count(r.out, "No valid position"), 0u) << r.out;

    // A list whose last entry is refused leaves no valid position set.
    EngineProcess probe;  // only for a temporary directory
    const std::string path = probe.workdir() + "/positions.txt";
    std::ofstream(path) << "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nbogus\n";
    const BenchRun refused =
        run_bench("16 1 1 " + path + " depth", VARKON_ENGINE_PATH, "position startpos", "go depth 1");
    ASSERT_EQ(refused.status, 0);
    EXPECT_EQ(count(refused.out, "bestmove (none)"), 2u) << refused.out;  // bench's and the last go's
    EXPECT_EQ(after_last(refused.out, "\nbestmove "), "(none)") << refused.out;
}

TEST(BenchRun, UnboundedLimitTypeDoesNotHang) {
    const BenchRun r = run_bench("16 1 1 current infinite");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, "bestmove "), 1u);
}

TEST(BenchRun, FileOfPositions) {
    EngineProcess probe;  // only for a temporary directory
    const std::string path = probe.workdir() + "/positions.txt";
    {
        std::ofstream f(path);
        f << "8/8/8/8/8/6k1/6p1/6K1 w - -\n\nsetoption name MultiPV value 2\n4k3/8/8/8/8/8/4P3/4K3 w - - 0 "
             "1\n";
    }
    const BenchRun r = run_bench("16 1 3 " + path + " depth");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "\nPosition: "), 2u);
    EXPECT_NE(r.out.find(" multipv 2 "), std::string::npos);  // the setoption line ran
}

// EPD lines carry no counters, and operations follow their fourth field: each
// is set up and searched.
TEST(BenchRun, FileOfEpdLines) {
    EngineProcess probe;  // only for a temporary directory
    const std::string path = probe.workdir() + "/positions.epd";
    {
        std::ofstream f(path);
        f << "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"epd.1\";\n"
             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"epd.2\";\n"
             "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"epd.3\";\n";
    }
    const BenchRun r = run_bench("16 1 1 " + path + " depth");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "\nPosition: "), 3u);
    EXPECT_NE(
        r.err.find("\nPosition: 1/3 (r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1)\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nPosition: 2/3 (rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(count(r.out, "Invalid FEN"), 0u) << r.out;
    EXPECT_EQ(count(r.out, "bestmove "), 3u);
    EXPECT_EQ(count(r.out, "bestmove (none)"), 0u) << r.out;
    EXPECT_NE(r.out.find("bestmove a1a8"), std::string::npos) << r.out;
}

// Only a regular file is a list of positions: a folder would read as a list
// without lines, a pipe without a writer never opens, and a device may give
// nothing or never end.
TEST(BenchRun, SourceThatIsNoRegularFileEndsWithStatusOne) {
    EngineProcess probe;  // only for a temporary directory
    const std::string pipe = probe.workdir() + "/positions.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string source;
    };
    const Case cases[] = {
        {"a missing file", "/nonexistent/positions.txt"},
        {"a folder", probe.workdir()},
        {"a named pipe", pipe},
        {"a device", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BenchRun r = run_bench("16 1 3 " + c.source + " depth");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Unable to open file " + c.source + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.nodes, "");  // no report of a run
    }
}

TEST(BenchRun, FileOfPositionsThroughASymbolicLink) {
    EngineProcess probe;  // only for a temporary directory
    const std::string path = probe.workdir() + "/positions.txt", link = probe.workdir() + "/linked.txt";
    std::ofstream(path) << "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n";
    std::filesystem::create_symlink(path, link);
    const BenchRun r = run_bench("16 1 3 " + link + " depth");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "\nPosition: "), 1u);
    EXPECT_EQ(count(r.out, "bestmove "), 1u);
    EXPECT_EQ(count(r.out, "bestmove (none)"), 0u) << r.out;
}

// Every build searches the same tree: the slider lookup and the vector width
// change nothing.
TEST(BenchRun, SameNodesInEveryBuild) {
    const std::filesystem::path self = VARKON_ENGINE_PATH;
    const BenchRun mine = run_bench("16 1 5");
    ASSERT_FALSE(mine.nodes.empty());
    size_t compared = 0;
    for (const char* arch : {"avx2", "bmi2", "modern"}) {
        const std::filesystem::path other = self.parent_path() / (std::string("varkon-x86-64-") + arch);
        if (other == self || !std::filesystem::exists(other)) continue;
        if (std::string(arch) != "modern" && !__builtin_cpu_supports("avx2")) continue;
        if (std::string(arch) == "bmi2" && !__builtin_cpu_supports("bmi2")) continue;
        SCOPED_TRACE(arch);
        EXPECT_EQ(run_bench("16 1 5", other.string()).nodes, mine.nodes);
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no other build next to " << self;
}

}  // namespace
}  // namespace Tavrek::Test
