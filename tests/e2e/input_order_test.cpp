// Input read while a command waits for a search: every line means what it
// would mean had the commands before it already run. "stop" and "quit" reach
// the search waited for and the one the waiting "go" starts, "ponderhit"
// belongs to the search of the "go" before it, and the end of input comes
// after the lines before it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/go_support.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;

// Three searches of a command file: the first two run to depth 10; the last
// is still running when the input ends, which stops it as "quit" does.
const char* const COMMAND_FILE =
    "position startpos\ngo depth 10\n"
    "position startpos moves e2e4\ngo depth 10\n"
    "position startpos moves d2d4\ngo depth 10\n";
constexpr int FILE_DEPTH = 10;

struct Write {
    std::chrono::milliseconds delay;  // before this write
    std::string text;
};

struct OrderCase {
    const char* name;
    std::vector<Write> writes;
    bool close_input;  // the end of input after the last write
    bool ends;         // the input itself ends the engine ("quit" or its end)
    size_t bestmoves;
    // For the first searches, in order: the depth each must reach (0: any).
    std::vector<int> depths;
};

// What one engine answered: per search, the deepest "info depth" before its
// "bestmove".
struct Answer {
    std::vector<int> depths;
    size_t bestmoves_after = 0;  // once the expected ones had come
    int status = -2;
};

Answer run_case(EngineProcess& e, const OrderCase& c) {
    Answer a;
    for (const Write& w : c.writes) {
        std::this_thread::sleep_for(w.delay);
        e.send_raw(w.text);
    }
    if (c.close_input) e.close_input();
    // One limit for the whole answer: a search that runs on keeps printing.
    const auto deadline = std::chrono::steady_clock::now() + HANG_LIMIT;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    int deepest = 0;
    std::string line;
    while (a.depths.size() < c.bestmoves && left().count() > 0 && e.read_line(line, left())) {
        if (line.rfind("info depth ", 0) == 0)
            deepest = std::max(deepest, std::stoi(info_field(line, "depth")));
        if (line.rfind("bestmove ", 0) == 0) {
            a.depths.push_back(deepest);
            deepest = 0;
        }
    }
    std::vector<std::string> rest;
    const bool complete = a.depths.size() == c.bestmoves;
    if (complete && !c.ends) {
        // Nothing may be left running: "readyok" comes with no "bestmove".
        e.send("isready");
        e.wait_for("readyok", nullptr, &rest);
        e.send("quit");
    }
    // What a wrong answer left running is ended by the end of input.
    if (!complete) e.close_input();
    for (const std::string& l : e.read_all()) rest.push_back(l);
    for (const std::string& l : rest) a.bestmoves_after += l.rfind("bestmove ", 0) == 0;
    a.status = e.wait_exit();
    return a;
}

void check(const OrderCase& c, const Answer& a) {
    ASSERT_EQ(a.depths.size(), c.bestmoves) << "bestmove lines";
    EXPECT_EQ(a.bestmoves_after, 0u) << "bestmove lines beyond the expected ones";
    for (size_t i = 0; i < c.depths.size(); ++i) {
        if (c.depths[i] == 0) continue;
        EXPECT_GE(a.depths[i], c.depths[i]) << "search " << i + 1;
    }
    EXPECT_EQ(a.status, 0);
}

// One write per line, each after a pause, as a person or a slow GUI sends them.
std::vector<Write> spaced(const std::vector<std::string>& lines, std::chrono::milliseconds pause = 300ms) {
    std::vector<Write> writes;
    for (const std::string& line : lines) writes.push_back({pause, line + "\n"});
    return writes;
}

TEST(InputOrder, LinesReadDuringAWaitKeepTheirMeaning) {
    const std::string ponder_pair =
        "position startpos moves e2e4\ngo ponder wtime 100 btime 100\nponderhit\n"
        "position startpos moves e2e4 e7e5 g1f3\ngo ponder wtime 100 btime 100\nponderhit\n";
    const OrderCase cases[] = {
        {"command file on a pipe", {{0ms, COMMAND_FILE}}, true, true, 3, {FILE_DEPTH, FILE_DEPTH}},
        {"stop meant for the next search",
         {{0ms, "position startpos\ngo movetime 1000\ngo infinite\n"}, {200ms, "stop\n"}},
         false,
         false,
         2,
         {}},
        {"ponderhit meant for the next search", {{0ms, ponder_pair}}, false, false, 2, {}},
        {"quit behind waiting searches",
         {{0ms, "position startpos\ngo infinite\ngo infinite\ngo infinite\nquit\n"}},
         false,
         true,
         3,
         {}},
        {"quit behind waiting searches, after a pause",
         {{0ms, "position startpos\ngo infinite\ngo infinite\ngo infinite\n"}, {300ms, "quit\n"}},
         false,
         true,
         3,
         {}},
        // Nothing could stop the infinite search any more; the limited one
        // after it still runs to its depth, and the end of input stops the
        // last one.
        {"end of input behind an infinite search",
         {{0ms, "position startpos\ngo infinite\ngo depth 6\ngo depth 1\n"}},
         true,
         true,
         3,
         {0, 6}},
        // A "stop" behind several waiting searches reaches each of them: the
        // waits after the first one find it among the queued lines.
        {"stop behind three infinite searches",
         spaced({"setoption name Experience Enabled value false", "isready", "position startpos",
                 "go infinite", "go infinite", "go infinite", "stop", "isready"}),
         false,
         false,
         3,
         {}},
        {"stop behind ponder and infinite searches",
         spaced({"position startpos", "go ponder", "go infinite", "go ponder", "stop"}),
         false,
         false,
         3,
         {}},
        {"two stops behind four infinite searches",
         spaced({"position startpos", "go infinite", "go infinite", "go infinite", "go infinite", "stop",
                 "stop"}),
         false,
         false,
         4,
         {}},
        {"stops behind searches in one write",
         {{0ms, "position startpos\ngo infinite\ngo infinite\ngo infinite\nstop\n"}},
         false,
         false,
         3,
         {}},
        // A search started after the "stop" is not its to end.
        {"search after the stop runs to its limit",
         {{0ms, "position startpos\ngo infinite\ngo infinite\nstop\ngo depth 8\n"}},
         false,
         false,
         3,
         {0, 0, 8}},
        {"stop behind a waiting setoption",
         {{0ms, "position startpos\ngo infinite\nsetoption name MultiPV value 1\n"}, {200ms, "stop\n"}},
         false,
         false,
         1,
         {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e;
        ASSERT_TRUE(e.wait_ready());
        check(c, run_case(e, c));
    }
}

// The same command file as a real file on standard input ("engine < file"),
// where every read finds data at once.
TEST(InputOrder, CommandFileOnStandardInput) {
    EngineProcess probe;  // only for its temporary directory
    const std::string path = probe.workdir() + "/commands.txt";
    std::ofstream(path) << COMMAND_FILE;
    EngineProcess e({}, "", VARKON_ENGINE_PATH, path);
    const OrderCase c{"command file", {}, false, true, 3, {FILE_DEPTH, FILE_DEPTH}};
    check(c, run_case(e, c));
    probe.send("quit");
    EXPECT_EQ(probe.wait_exit(), 0);
}

}  // namespace
}  // namespace Tavrek::Test
