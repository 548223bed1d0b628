/*
 * Checks the text that UCI::format_pv_info builds from a thread's root candidates. The fixture
 * fills the first pool thread with a start position and three candidates, a test sets their scores
 * and the global settings, and the output is cut into lines stripped of run-dependent fields
 * before being compared. Expected centipawns are the internal value times 100 / 328, truncated: 50
 * gives 15 and 400 gives 121. No search runs, so scores, bounds and the current line index are
 * exactly what the test wrote.
 */
#include "search/pv_info.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "search/limits.h"
#include "search/search_control.h"
#include "search/time_manager.h"
#include "search/worker_pool.h"

namespace Tavrek {
namespace {

// The fields of an info line without the ones that depend on the clock and
// the node counters.
std::string stable_part(const std::string& line) {
    std::istringstream is(line);
    std::ostringstream os;
    for (std::string w; is >> w;) {
        // These keys are followed by one value, so the extra read drops the pair; dropping the key
        // alone would leave a stray number in the result.
        if (w == "nodes" || w == "nps" || w == "hashfull" || w == "tbhits" || w == "time") {
            is >> w;
            continue;
        }
        // The write position is 0 until the first word is out, which keeps a leading blank off the
        // line.
        os << (os.tellp() ? " " : "") << w;
    }
    return os.str();
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream is(text);
    for (std::string l; std::getline(is, l);) lines.push_back(stable_part(l));
    return lines;
}

class PvInfo : public testing::Test {
protected:
    void SetUp() override {
        Testing::init_board_tables();
        // The pool outlives a single test, so its thread is reused and the state below has to be
        // set again each time.
        if (worker_pool.empty()) worker_pool.resize(1, 1);
        th = worker_pool[0];
        // The position comes first because parse_move reads the moves against it.
        th->root_pos.set_from_fen(Testing::START_POSITION, false, &th->root_state, th);
        th->root_moves.clear();
        for (const char* text : {"e2e4", "d2d4", "g1f3"}) {
            std::string t = text;
            th->root_moves.emplace_back(UCI::parse_move(th->root_pos, t));
        }
        th->pv_idx = 0;
        // These globals are shared by the whole process; resetting them here stops one test's
        // multi_pv, show_wdl or tactical_mode from reaching the next.
        search_limits = SearchLimits{};
        search_settings = SearchSettings{};
        search_settings.multi_pv = 3;
        tactical_mode = 0;
        root_ranked_by_tablebases = false;
        time_manager.start_time = monotonic_ms();
    }
    // Sets both scores alike; bound flags stay as the freshly built candidate has them. The fixed
    // 7 is the seldepth in the expected lines.
    void score(size_t i, Value score, Value previous) {
        th->root_moves[i].score = th->root_moves[i].uci_score = score;
        th->root_moves[i].previous_score = previous;
        th->root_moves[i].sel_depth = 7;
    }
    Thread* th = nullptr;
};

TEST_F(PvInfo, UpdatedAndPreviousLines) {
    score(0, 50, 40);
    // With no score of its own, this candidate is shown with its previous value, 30 (cp 9), and
    // the depth before, 4.
    score(1, -INFINITE_SCORE, 30);  // not searched at this depth yet
    score(2, 10, 5);
    const auto lines = split(UCI::format_pv_info(th->root_pos, 5));
    const std::vector<std::string> expected = {
        "info depth 5 seldepth 7 multipv 1 score cp 15 pv e2e4",
        "info depth 4 seldepth 7 multipv 2 score cp 9 pv d2d4",
        "info depth 5 seldepth 7 multipv 3 score cp 3 pv g1f3",
    };
    EXPECT_EQ(lines, expected);
}

// Falling back to the previous iteration would mean depth 0 here, so the second and third
// candidates give no line.
TEST_F(PvInfo, DepthOneSkipsUnsearchedLaterLines) {
    score(0, 50, -INFINITE_SCORE);
    score(1, -INFINITE_SCORE, -INFINITE_SCORE);
    score(2, -INFINITE_SCORE, -INFINITE_SCORE);
    EXPECT_EQ(split(UCI::format_pv_info(th->root_pos, 1)),
              std::vector<std::string>{"info depth 1 seldepth 7 multipv 1 score cp 15 pv e2e4"});
}

TEST_F(PvInfo, BoundMarkerOnlyOnTheCurrentLine) {
    score(0, 400, 40);
    score(1, 300, 30);
    th->root_moves[0].score_lower_bound = true;
    th->root_moves[1].score_upper_bound = true;
    search_settings.multi_pv = 2;
    // Candidate 0 also carries a bound flag, but only the candidate at pv_idx shows its marker;
    // setting pv_idx back to 0 moves the marker there.
    th->pv_idx = 1;
    const auto lines = split(UCI::format_pv_info(th->root_pos, 9));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info depth 9 seldepth 7 multipv 1 score cp 121 pv e2e4");
    EXPECT_EQ(lines[1], "info depth 9 seldepth 7 multipv 2 score cp 91 upperbound pv d2d4");
    th->pv_idx = 0;
    EXPECT_EQ(split(UCI::format_pv_info(th->root_pos, 9))[0],
              "info depth 9 seldepth 7 multipv 1 score cp 121 lowerbound pv e2e4");
}

TEST_F(PvInfo, TacticalModeShowsOneLineAndWdlIsAdded) {
    score(0, 328, 0);
    score(1, 0, 0);
    // multi_pv is still 3 from the fixture, so the single line comes from this mode.
    tactical_mode = 2;
    search_settings.show_wdl = true;
    const auto lines = split(UCI::format_pv_info(th->root_pos, 3));
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "info depth 3 seldepth 7 multipv 1 score cp 100 wdl ";
    ASSERT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    // A value of 328 at ply 0 wins 581 times in 1000; the three shares add up.
    std::istringstream is(lines[0].substr(head.size()));
    int w = 0, d = 0, l = 0;
    std::string rest;
    is >> w >> d >> l >> rest;
    EXPECT_EQ(w, 581);
    EXPECT_EQ(w + d + l, 1000);
    EXPECT_GE(l, 0);
    // Reading "pv" straight after the three numbers shows that the WDL field has exactly three.
    EXPECT_EQ(rest, "pv");
}

// With neither a current nor a previous score, the first candidate still gets a line: depth 4 - 1
// = 3 and score 0 instead of the infinite marker.
TEST_F(PvInfo, NeverScoredCandidateShowsZero) {
    score(0, -INFINITE_SCORE, -INFINITE_SCORE);
    search_settings.multi_pv = 1;
    EXPECT_EQ(split(UCI::format_pv_info(th->root_pos, 4)),
              std::vector<std::string>{"info depth 3 seldepth 7 multipv 1 score cp 0 pv e2e4"});
}

TEST_F(PvInfo, MateScores) {
    // Three plies to mate are reported in full moves, rounded up: (3 + 1) / 2 = 2.
    score(0, MATE_SCORE - 3, 0);
    search_settings.multi_pv = 1;
    EXPECT_EQ(split(UCI::format_pv_info(th->root_pos, 6))[0],
              "info depth 6 seldepth 7 multipv 1 score mate 2 pv e2e4");
}

}  // namespace
}  // namespace Tavrek
