/*
 * Checks the log that copies an engine's input and output into a file, with ">> " before lines
 * read and "<< " before lines written. The first tests work in one process: some drive
 * DebugLogger, which swaps the buffers of two streams, others build a Tie directly over a real
 * buffer and a log buffer to control how each side fails. Two Ties, one per direction, can share
 * one log and one DebugLogState. The last tests run the engine as a separate process and read the
 * log from its working directory.
 */
#include "shell/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/options.h"
#include "support/engine_process.h"

namespace Tavrek {
namespace {

// The process id keeps test processes running side by side from writing to each other's logs.
std::string temp_path(const std::string& tag) {
    return ::testing::TempDir() + "varkon_debug_log_" + tag + "_" + std::to_string(::getpid()) + ".log";
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A stream buffer on which every write fails, like a log on a full disk.
struct FailingBuffer : std::streambuf {
    // Both ways of writing must fail: single characters arrive through overflow, because no put
    // area is set, and whole strings through xsputn.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

class DebugLogTest : public ::testing::Test {
protected:
    // Removes each file handed out by path(), also when an assertion ended the test early; a name
    // whose file was never created does no harm.
    void TearDown() override {
        for (const auto& p : paths) std::remove(p.c_str());
    }
    std::string path(const std::string& tag) {
        paths.push_back(temp_path(tag));
        return paths.back();
    }
    std::vector<std::string> paths;
};

TEST_F(DebugLogTest, CopiesInputAndOutputWithPrefixes) {
    const std::string log = path("traffic");
    std::istringstream in("isready\nquit\n");
    std::ostringstream out;
    {
        // The logger lives only in this block, so it is destroyed, and the log complete, before
        // the file is read below.
        DebugLogger logger(in, out);
        logger.switch_to(log);
        EXPECT_TRUE(logger.logging());
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "isready");
        out << "readyok" << std::endl;
        // Two lines in a single flush: each must get its own prefix, so the prefix follows the
        // newline character and not the flush.
        out << "info string a" << '\n' << "info string b" << std::endl;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "quit");
    }
    // The real streams saw exactly the traffic, the log a prefixed copy.
    EXPECT_EQ(out.str(), "readyok\ninfo string a\ninfo string b\n");
    EXPECT_EQ(read_file(log), ">> isready\n<< readyok\n<< info string a\n<< info string b\n>> quit\n");
}

TEST_F(DebugLogTest, SwitchingRestoresStreamsAndRestartsTheFile) {
    const std::string first = path("first"), second = path("second");
    std::istringstream in;
    std::ostringstream out;
    // The original buffers are remembered so that the test can tell real restoration from a stream
    // that merely still works.
    std::streambuf* const own_in = in.rdbuf();
    std::streambuf* const own_out = out.rdbuf();
    DebugLogger logger(in, out);

    logger.switch_to(first);
    out << "one" << std::endl;
    logger.switch_to(second);
    out << "two" << std::endl;
    // Read while the logger is still active: switching to the second file must already have
    // finished the first, and "two" must not reach it.
    EXPECT_EQ(read_file(first), "<< one\n");

    logger.switch_to("");
    EXPECT_FALSE(logger.logging());
    EXPECT_EQ(in.rdbuf(), own_in);
    EXPECT_EQ(out.rdbuf(), own_out);
    out << "unlogged" << std::endl;
    EXPECT_EQ(read_file(second), "<< two\n");

    // Opening the same name again starts from an empty file.
    logger.switch_to(first);
    out << "three" << std::endl;
    logger.switch_to("");
    EXPECT_EQ(read_file(first), "<< three\n");
    // The real output holds all four lines, whether a log was open, switched or closed when they
    // were written.
    EXPECT_EQ(out.str(), "one\ntwo\nunlogged\nthree\n");
}

TEST_F(DebugLogTest, EndOfInputStaysEndOfInput) {
    // The last line has no newline; after it the reader must see the end of
    // input, not a byte standing for it, and the log must not hold one.
    std::istringstream source("uci\nisready");
    // A Tie built by hand over string buffers lets the test see the log's exact characters without
    // a file.
    std::stringbuf log;
    DebugLogState state;
    Tie tie(source.rdbuf(), &log, state);
    std::istream in(&tie);

    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "uci");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "isready");
    EXPECT_TRUE(in.eof());
    // A direct read at the end, as a character-wise reader would do it.
    in.clear();
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    in.clear();
    EXPECT_FALSE(std::getline(in, line));
    // The log ends without a newline, just as the input did, and the repeated reads at the end
    // added nothing.
    EXPECT_EQ(log.str(), ">> uci\n>> isready");
}

TEST_F(DebugLogTest, FailingLogWritesDoNotDisturbTheStreams) {
    FailingBuffer broken_log;
    DebugLogState state;

    std::istringstream source("position startpos\ngo depth 1\n");
    Tie input_tie(source.rdbuf(), &broken_log, state);
    std::istream in(&input_tie);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "position startpos");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "go depth 1");
    // Fails because the two lines are used up, not because of the log, as both came through whole.
    EXPECT_FALSE(std::getline(in, line));

    std::ostringstream sink;
    Tie output_tie(sink.rdbuf(), &broken_log, state);
    std::ostream out(&output_tie);
    out << "bestmove e2e4" << std::endl;
    // The stream's state follows the real buffer alone: a failed copy sets no error bit, even
    // across the flush done by endl.
    EXPECT_TRUE(out.good());
    EXPECT_EQ(sink.str(), "bestmove e2e4\n");
}

// The reverse of the previous case: the log works but the real output refuses each character. The
// stream must turn bad, and the log stays empty since it records only what was really written.
TEST_F(DebugLogTest, RealStreamFailureIsReportedAndNotLogged) {
    FailingBuffer closed_output;
    std::stringbuf log;
    DebugLogState state;
    Tie tie(&closed_output, &log, state);
    std::ostream out(&tie);
    out << "readyok" << std::endl;
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(log.str(), "");
}

TEST_F(DebugLogTest, BothDirectionsLogConcurrently) {
    // The command thread reads while a search thread writes; both copy into
    // the one log, so no character of either may be lost.
    const int lines = 300;
    std::string input;
    for (int i = 0; i < lines; ++i) input += "isready\n";
    std::istringstream source(input);
    std::ostringstream sink;
    std::stringbuf log;
    DebugLogState state;
    Tie input_tie(source.rdbuf(), &log, state);
    Tie output_tie(sink.rdbuf(), &log, state);

    // Each thread has a stream and a Tie of its own; the log and the state are what they share.
    std::thread writer([&] {
        std::ostream out(&output_tie);
        for (int i = 0; i < lines; ++i) out << "bestmove" << std::endl;
    });
    std::istream in(&input_tie);
    std::string line;
    int read = 0;
    while (std::getline(in, line)) read += line == "isready";
    // The join must come before log.str(), which would otherwise read the buffer while the writer
    // could still be adding to it.
    writer.join();

    EXPECT_EQ(read, lines);
    const std::string text = log.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), 'i'), lines);  // only in "isready"
    EXPECT_EQ(std::count(text.begin(), text.end(), 'b'), lines);  // only in "bestmove"
    // One newline per line from each direction: 2 * 300 = 600. The lines may interleave in any
    // order, so only counts are compared.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * lines);
}

TEST_F(DebugLogTest, UnopenableFileEndsTheProcess) {
    const std::string name = "/nonexistent-varkon-dir/debug.log";
    std::istringstream in;
    std::ostringstream out;
    EXPECT_EXIT(
        {
            DebugLogger logger(in, out);
            logger.switch_to(name);
        },
        ::testing::ExitedWithCode(1), "Unable to open debug log file " + name);
}

// Goes through the option's own handler and the shared logger on standard output. The commands
// come from string streams, not standard input, so no ">> " line is expected; the empty value in
// the second one stops the log, which keeps "after" out.
TEST_F(DebugLogTest, SetoptionStartsAndStopsTheStandardOutputLog) {
    const std::string log = path("setoption");
    init_option_table();
    std::istringstream start("name Debug Log File value " + log);
    handle_setoption(start);
    std::cout << "readyok" << std::endl;
    std::istringstream stop("name Debug Log File value");
    handle_setoption(stop);
    std::cout << "after" << std::endl;
    EXPECT_FALSE(DebugLogger::instance().logging());
    EXPECT_EQ(read_file(log), "<< readyok\n");
}

}  // namespace
}  // namespace Tavrek

// ---- Over pipes: the log of a running engine ----

namespace Tavrek {
namespace {

using Tavrek::Test::EngineProcess;

// Runs the engine on `commands` (closing its input afterwards) and returns
// the exit status; the log is read from the engine's working directory.
int run_in(EngineProcess& engine, const std::vector<std::string>& commands) {
    // The output is read to its end before the wait, since an engine blocked on a full pipe would
    // not exit.
    for (const auto& c : commands) engine.send(c);
    engine.close_input();
    engine.read_all();
    return engine.wait_exit();
}

TEST(DebugLogOverPipes, LogsCommandsAndReplies) {
    EngineProcess engine;
    ASSERT_EQ(run_in(engine, {"setoption name Debug Log File value debug.log", "isready",
                              "setoption name Nonsense value 1", "quit"}),
              0);
    // The line that starts the log was read before the log existed.
    EXPECT_EQ(read_file(engine.workdir() + "/debug.log"),
              ">> isready\n<< readyok\n>> setoption name Nonsense value 1\n<< No such option: Nonsense\n"
              ">> quit\n");
}

// No "quit" is sent: the closed input alone must end the engine with status 0 and a complete log.
TEST(DebugLogOverPipes, EndOfInputClosesTheLogInOrder) {
    EngineProcess engine;
    ASSERT_EQ(run_in(engine, {"setoption name Debug Log File value debug.log", "isready"}), 0);
    EXPECT_EQ(read_file(engine.workdir() + "/debug.log"), ">> isready\n<< readyok\n");
}

TEST(DebugLogOverPipes, StoppingAndRestartingStartsTheFileOver) {
    EngineProcess engine;
    ASSERT_EQ(
        run_in(engine,
               {"setoption name Debug Log File value a.log", "isready",
                "setoption name Debug Log File value b.log", "isready", "setoption name Debug Log File value",
                "isready", "setoption name Debug Log File value a.log", "setoption name Nonsense", "quit"}),
        0);
    // The command that stops the log is itself logged, because it is read while b.log is still
    // open; the "isready" after it is not.
    EXPECT_EQ(read_file(engine.workdir() + "/b.log"),
              ">> isready\n<< readyok\n>> setoption name Debug Log File value\n");
    // Opening a.log again dropped its first "isready" exchange, so only what followed the second
    // opening remains.
    EXPECT_EQ(read_file(engine.workdir() + "/a.log"),
              ">> setoption name Nonsense\n<< No such option: Nonsense\n>> quit\n");
}

TEST(DebugLogOverPipes, UnopenableFileEndsTheProgram) {
    EngineProcess engine;
    // The directory is missing, and the file is not created along with it: the engine exits with
    // 1.
    EXPECT_EQ(run_in(engine, {"setoption name Debug Log File value no-such-dir/debug.log", "isready"}), 1);
    EXPECT_NE(engine.stderr_text().find("Unable to open debug log file no-such-dir/debug.log\n"),
              std::string::npos)
        << engine.stderr_text();
}

}  // namespace
}  // namespace Tavrek
