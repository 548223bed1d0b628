// Start-up text, the "uci" reply, "setoption" effects and the debug log, seen
// through the real executable over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

// Runs the engine once on the whole input and returns its standard output cut into lines. The exit
// status goes to the caller only through `status`, so a test that passes no pointer doesn't notice
// a bad exit; `err` is handed on to run_engine as given, null included.
std::vector<std::string> lines_of(const std::string& input, int* status = nullptr,
                                  const std::vector<std::string>& args = {}, std::string* err = nullptr) {
    std::string out;
    int rc = run_engine(args, input, out, err);
    if (status) *status = rc;
    return split_lines(out);
}

// Matches by prefix and returns the first hit. A miss gives lines.size(), not an error, so callers
// must check the result against the size before they index with it.
size_t index_of(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

TEST(Startup, PipedStartUpTextHasNoEscapesAndTheSystemBlock) {
    std::string out;
    ASSERT_EQ(run_engine({}, "quit\n", out), 0);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "colour escapes written to a pipe";
    auto lines = split_lines(out);
    size_t id = index_of(lines, "Varkon v3  by ");
    ASSERT_LT(id, lines.size()) << out;
    const char* labels[] = {
        "Operating System (OS) : ", "CPU Brand             : ", "NUMA Nodes            : ",
        "Cores                 : ", "Threads               : ", "Hyper-Threading       : ",
        "L1/L2/L3 cache size   : ", "Memory installed (RAM): "};
    // Starting from the name line and moving up with every label found makes the strict comparison
    // below prove the order of the whole block, not just that each label is present.
    size_t previous = id;
    for (const char* label : labels) {
        size_t at = index_of(lines, label);
        ASSERT_LT(at, lines.size()) << label;
        EXPECT_GT(at, previous) << label << " out of order";
        previous = at;
    }
    // Guards the read of the line after the last label, which would be out of range if the output
    // stopped there.
    ASSERT_LT(previous + 1, lines.size());
    EXPECT_EQ(lines[previous + 1], "") << "the block ends with an empty line";
}

TEST(Startup, UciReplyListsFortyOptionsInOrder) {
    auto lines = lines_of("uci\nquit\n");
    size_t id = index_of(lines, "id name ");
    // One check covers a missing "id name" line, where id equals the size, and a reply too short
    // for the fixed reads up to id + 3.
    ASSERT_LT(id + 3, lines.size());
    EXPECT_EQ(lines[id], "id name Varkon v3 ");
    EXPECT_EQ(lines[id + 1], "id author the Varkon developer team");
    EXPECT_EQ(lines[id + 2], "");
    size_t end = index_of(lines, "uciok");
    ASSERT_LT(end, lines.size());
    // The options begin after the name, author and empty lines. With id at 10 they fill 13 to 52
    // and "uciok" stands at 53. An "uciok" before id + 3 would wrap the unsigned difference to a
    // huge number and fail here too, so the loop and lines[end - 1] stay in range.
    ASSERT_EQ(end - (id + 3), 40u);
    for (size_t i = id + 3; i < end; ++i) EXPECT_EQ(lines[i].rfind("option name ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[id + 3], "option name Debug Log File type string default ");
    EXPECT_EQ(lines[end - 1], "option name Variety type check default false");
}

TEST(Startup, SetoptionEffects) {
    struct Case {
        const char* commands;
        const char* expected_line;  // a line the output must hold
    };
    // The castling field of the printed FEN shows whether the option took effect: HAha when on,
    // KQkq when off. The lower-case name works like the mixed-case one, while "yes" does not
    // switch it on.
    const Case cases[] = {
        {"setoption name NoSuchThing value 3\n", "No such option: NoSuchThing"},
        {"setoption name UCI_Chess960 value true\nposition startpos\nd\n",
         "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        {"setoption name uci_chess960 value true\nposition startpos\nd\n",
         "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        {"setoption name UCI_Chess960 value yes\nposition startpos\nd\n",
         "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    };
    for (const auto& c : cases) {
        auto lines = lines_of(std::string(c.commands) + "quit\n");
        // Compares whole lines, unlike index_of, so extra text at either end fails.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected_line), lines.end())
            << c.commands << "expected: " << c.expected_line;
    }
}

TEST(Startup, HashTheMachineCannotHoldEndsWithStatusOne) {
    int status = 0;
    std::string err;
    // 33554432 MB is 2^25 MB, or 32 TiB. The input holds no "quit", and status starts at 0, so the
    // 1 must come from the engine.
    lines_of("setoption name Hash value 33554432\nisready\n", &status, {}, &err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("Failed to allocate 33554432MB for transposition table."), std::string::npos) << err;
}

TEST(Startup, DebugLogCopiesTheTraffic) {
    EngineProcess engine;
    engine.send("setoption name Debug Log File value traffic.log");
    engine.send("isready");
    // Waiting for the reply puts a full exchange through the engine while the log is on, before
    // the next commands go out.
    ASSERT_TRUE(engine.wait_for("readyok"));
    engine.send("bogus words");
    engine.send("setoption name Debug Log File value ");
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok"));
    engine.send("quit");
    // The log is read only after the engine has exited, so nothing is still being written to it.
    ASSERT_EQ(engine.wait_exit(), 0);

    std::ifstream log(engine.workdir() + "/traffic.log");
    ASSERT_TRUE(log) << "log file not written";
    std::stringstream text;
    text << log.rdbuf();
    auto lines = split_lines(text.str());
    // Looks for a whole log line, including its mark: ">> " for what the engine received, "<< "
    // for what it sent.
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has(">> isready")) << text.str();
    EXPECT_TRUE(has("<< readyok")) << text.str();
    EXPECT_TRUE(has(">> bogus words")) << text.str();
    EXPECT_TRUE(has("<< Unknown command: 'bogus words'. Type help for more information.")) << text.str();
    // Logging stopped with the empty file name: the second "isready" is not in it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ">> isready"), 1) << text.str();
}

TEST(Startup, UnopenableDebugLogEndsWithStatusOne) {
    int status = 0;
    std::string err;
    lines_of("setoption name Debug Log File value /nonexistent-dir/x/log.txt\nisready\n", &status, {}, &err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("Unable to open debug log file /nonexistent-dir/x/log.txt"), std::string::npos) << err;
}

}  // namespace
}  // namespace Tavrek::Test
