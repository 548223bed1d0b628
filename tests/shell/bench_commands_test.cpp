/*
 * Checks how the words after "bench" become a list of engine commands. commands_for feeds the
 * words and a current position to bench_commands, and the tests compare the resulting strings by
 * index, by prefix count or as a whole list. The list opens with Threads, Hash and ucinewgame, so
 * whatever the position source yields starts at index 3. The sources tried are the default list,
 * the current position and a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/bench.h"

namespace Tavrek {
namespace {

std::vector<std::string> commands_for(const std::string& words,
                                      const std::string& fen = "8/8/8/8/8/8/8/K6k w - - 0 1") {
    std::istringstream is(words);
    return bench_commands(is, fen);
}

size_t count_prefix(const std::vector<std::string>& cmds, const std::string& prefix) {
    size_t n = 0;
    // With start 0, rfind can match only at index 0, so this is a starts-with test whose bool adds
    // 0 or 1.
    for (const auto& c : cmds) n += c.rfind(prefix, 0) == 0;
    return n;
}

TEST(BenchDefaults, FiftyOneEntries) {
    init_bench_defaults();
    // The 51 entries are 48 positions and 3 setoption lines, at 0, 47 and 50; the last two put
    // positions 48 and 49 under Chess960.
    ASSERT_EQ(bench_defaults.size(), 51u);
    EXPECT_EQ(bench_defaults[0], "setoption name UCI_Chess960 value false");
    EXPECT_EQ(bench_defaults[1], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(bench_defaults[45], "8/8/8/8/8/6k1/6p1/6K1 w - -");
    EXPECT_EQ(bench_defaults[47], "setoption name UCI_Chess960 value true");
    EXPECT_EQ(bench_defaults[50], "setoption name UCI_Chess960 value false");
}

TEST(BenchCommands, DefaultWords) {
    const auto cmds = commands_for("");
    ASSERT_GE(cmds.size(), 4u);
    EXPECT_EQ(cmds[0], "setoption name Threads value 1");
    EXPECT_EQ(cmds[1], "setoption name Hash value 16");
    EXPECT_EQ(cmds[2], "ucinewgame");
    EXPECT_EQ(cmds[3], "setoption name UCI_Chess960 value false");
    EXPECT_EQ(cmds[4], "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(cmds[5], "go depth 13");
    // 48 searches, 3 setoption entries among the positions.
    EXPECT_EQ(count_prefix(cmds, "go "), 48u);
    EXPECT_EQ(count_prefix(cmds, "position fen "), 48u);
    // Three setup commands, three setoption entries passed through, and a position and a go for
    // each of 48 positions: 3 + 3 + 96 = 102.
    EXPECT_EQ(cmds.size(), 3u + 3u + 2u * 48u);
    EXPECT_EQ(cmds.back(), "setoption name UCI_Chess960 value false");
}

// The words are read as hash, threads, limit, position source and limit type, yet the Threads
// command comes out before Hash.
TEST(BenchCommands, WordsInOrder) {
    const auto cmds = commands_for("64 4 5000 default movetime");
    EXPECT_EQ(cmds[0], "setoption name Threads value 4");
    EXPECT_EQ(cmds[1], "setoption name Hash value 64");
    EXPECT_EQ(cmds[5], "go movetime 5000");
}

TEST(BenchCommands, MissingWordsTakeDefaults) {
    const auto cmds = commands_for("32 2");
    EXPECT_EQ(cmds[0], "setoption name Threads value 2");
    EXPECT_EQ(cmds[1], "setoption name Hash value 32");
    EXPECT_EQ(cmds[5], "go depth 13");
}

TEST(BenchCommands, CurrentPositionAndEval) {
    const auto cmds = commands_for("16 1 1 current eval", "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Three setup commands, the position and eval; the limit 1 appears nowhere.
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(cmds[3], "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(cmds[4], "eval");
}

TEST(BenchCommands, FileSource) {
    // mkstemp fills in the X characters in place, so this must be a writable array.
    char path[] = "/tmp/varkon_bench_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner scope closes and flushes the file before it is read back.
        std::ofstream f(path);
        f << "\n4k3/8/8/8/8/8/8/4K3 w - - 0 1\r\n\nsetoption name MultiPV value 2\n"
          << "4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8";  // last line without newline
    }
    const auto cmds = commands_for(std::string("16 1 3 ") + path + " nodes");
    std::remove(path);
    // Blank lines and the carriage return vanish, the setoption line gets no go, and the moves
    // tail stays in the position command.
    const std::vector<std::string> expected = {"setoption name Threads value 1",
                                               "setoption name Hash value 16",
                                               "ucinewgame",
                                               "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
                                               "go nodes 3",
                                               "setoption name MultiPV value 2",
                                               "position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8",
                                               "go nodes 3"};
    EXPECT_EQ(cmds, expected);
}

TEST(BenchCommands, EmptyFileGivesNoSearch) {
    char path[] = "/tmp/varkon_bench_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\n\n", 2), 2);
    close(fd);
    const auto cmds = commands_for(std::string("16 1 13 ") + path);
    std::remove(path);
    EXPECT_EQ(cmds.size(), 3u);
}

// EXPECT_EXIT runs the call in a child process, so its exit does not end the test run.
TEST(BenchCommandsDeathTest, UnopenableFileEndsTheProcess) {
    EXPECT_EXIT(commands_for("16 1 13 /nonexistent/positions.txt"), testing::ExitedWithCode(1),
                "Unable to open file /nonexistent/positions.txt");
}

}  // namespace
}  // namespace Tavrek
