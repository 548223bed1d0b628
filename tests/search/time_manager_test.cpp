#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Tavrek {
namespace {

struct PlanCase {
    const char* name;
    int64_t time, inc;
    int32_t movestogo;
    int ply;
    int32_t overhead, slow_mover, min_think;
    bool ponder;
    int64_t optimum, maximum;
};

// Expected values worked out by hand from the plan's formulas.
const PlanCase plan_cases[] = {
    {"sudden death, first move", 60000, 0, 0, 0, 10, 100, 0, false, 1104, 7497},
    {"increment, ply 40", 60000, 1000, 0, 40, 10, 100, 0, false, 3934, 26741},
    {"movestogo 40", 60000, 0, 40, 0, 10, 100, 0, false, 1310, 7719},
    {"movestogo 40, ply 20", 60000, 0, 40, 20, 10, 100, 0, false, 1566, 9229},
    {"Ponder adds a quarter", 60000, 0, 0, 0, 10, 100, 0, true, 1380, 7497},
    {"overhead above the clock", 5, 0, 0, 0, 10, 100, 0, false, 0, -15},
    {"minimum thinking time", 5, 0, 0, 0, 10, 100, 100, false, 100, -15},
    {"Slow Mover at its minimum", 10000, 100, 0, 10, 10, 10, 0, false, 37, 241},
};

TEST(TimeManagerPlan, WorkedValues) {
    for (const auto& c : plan_cases) {
        SCOPED_TRACE(c.name);
        SearchLimits limits;
        limits.time[WHITE] = c.time;
        limits.time[BLACK] = 1;
        limits.inc[WHITE] = c.inc;
        limits.movestogo = c.movestogo;
        limits.start_time = 777;
        SearchSettings s;
        s.move_overhead = c.overhead;
        s.slow_mover = c.slow_mover;
        s.min_thinking_time = c.min_think;
        s.ponder = c.ponder;
        TimeManager tm;
        tm.plan(limits, s, WHITE, c.ply);
        EXPECT_EQ(tm.start_time, 777);
        EXPECT_EQ(tm.optimum_time, c.optimum);
        EXPECT_EQ(tm.maximum_time, c.maximum);
    }
}

TEST(TimeManagerPlan, PlansForTheSideToMove) {
    SearchLimits limits;
    limits.time[WHITE] = 1000;
    limits.time[BLACK] = 60000;
    TimeManager tm;
    tm.plan(limits, SearchSettings{}, BLACK, 0);
    EXPECT_EQ(tm.optimum_time, 1104);
    EXPECT_EQ(tm.maximum_time, 7497);
}

TEST(TimeManagerPlan, NoClockKeepsTheEarlierBudget) {
    TimeManager tm;
    tm.optimum_time = 123;
    tm.maximum_time = 456;
    SearchLimits limits;
    limits.start_time = 99;
    limits.movetime = 500;
    tm.plan(limits, SearchSettings{}, WHITE, 0);
    EXPECT_EQ(tm.start_time, 99);
    EXPECT_EQ(tm.optimum_time, 123);
    EXPECT_EQ(tm.maximum_time, 456);
}

// An own clock of zero or below, while the opponent's clock is running, is a
// clock of 1 ms: a short budget, not the stale one of an earlier move.
TEST(TimeManagerPlan, ZeroOrNegativeOwnClockCountsAsOneMillisecond) {
    for (int64_t own : {int64_t(0), int64_t(-5000), std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(own);
        TimeManager tm;
        tm.optimum_time = 100000;
        tm.maximum_time = 100000;
        SearchLimits limits;
        limits.time[WHITE] = own;
        limits.time[BLACK] = 60000;
        tm.plan(limits, SearchSettings{}, WHITE, 0);
        EXPECT_EQ(tm.optimum_time, 0);
        EXPECT_LT(tm.maximum_time, 0);
    }
}

// A game on increments alone ("wtime 0 btime 0 winc 1000 binc 1000") is a
// timed search: its own clock counts as 1 ms, so the plan stops the search at
// once instead of leaving it without a limit. Worked by hand: time_left =
// 1 + 49 x 1000 - 52 x 10 = 48481, optimum trunc(0.2 / 48481 x 1.12 x 48481)
// = 0, maximum trunc(0.84 - 10) - 10 = -19.
TEST(TimeManagerPlan, IncrementsWithoutClocksArePlanned) {
    SearchLimits limits;
    limits.inc[WHITE] = 1000;
    limits.inc[BLACK] = 1000;
    EXPECT_TRUE(limits.use_time_management());
    TimeManager tm;
    tm.optimum_time = 100000;
    tm.maximum_time = 100000;
    tm.plan(limits, SearchSettings{}, WHITE, 0);
    EXPECT_EQ(tm.optimum_time, 0);
    EXPECT_EQ(tm.maximum_time, -19);

    SearchLimits black_only;
    black_only.inc[BLACK] = 1;
    EXPECT_TRUE(black_only.use_time_management());
    EXPECT_FALSE(SearchLimits{}.use_time_management());
}

// Extreme inputs must give finite, ordered budgets (and, under UBSan, no
// signed overflow or float-to-integer overflow).
TEST(TimeManagerPlan, ExtremeInputsStaySane) {
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int64_t small = std::numeric_limits<int64_t>::min();
    struct Extreme {
        int64_t time, inc;
        int32_t movestogo, nodestime;
    } cases[] = {
        {big, big, 0, 0},         {big, big, 1, 0},
        {big, small, 0, 0},       {60000, big, 0, 0},
        {60000, -1000, 0, 0},     {60000, 0, -3, 0},
        {60000, 0, 1000000, 0},   {60000, 0, std::numeric_limits<int32_t>::min(), 0},
        {big, big, 0, 10000},     {1, 0, 0, 10000},
        {60000, 1000, 40, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.time << " " << c.inc << " " << c.movestogo << " " << c.nodestime);
        SearchLimits limits;
        limits.time[WHITE] = c.time;
        limits.inc[WHITE] = c.inc;
        limits.movestogo = c.movestogo;
        SearchSettings s;
        s.nodestime = c.nodestime;
        s.ponder = true;
        TimeManager tm;
        tm.apply_nodestime(limits, s, WHITE);
        tm.plan(limits, s, WHITE, 300);
        EXPECT_GE(tm.optimum_time, 0);
        EXPECT_LT(tm.optimum_time, big / 2);
        EXPECT_LT(tm.maximum_time, big / 2);
    }
}

TEST(TimeManagerPlan, NegativeMovestogoIsSuddenDeath) {
    SearchLimits a, b;
    a.time[WHITE] = b.time[WHITE] = 60000;
    a.movestogo = -7;
    TimeManager ta, tb;
    ta.plan(a, SearchSettings{}, WHITE, 0);
    tb.plan(b, SearchSettings{}, WHITE, 0);
    EXPECT_EQ(ta.optimum_time, tb.optimum_time);
    EXPECT_EQ(ta.maximum_time, tb.maximum_time);
}

TEST(TimeManagerPlan, NodestimeTurnsTheClockIntoNodes) {
    SearchSettings s;
    s.nodestime = 100;
    SearchLimits limits;
    limits.time[WHITE] = 60000;
    limits.inc[WHITE] = 50;
    TimeManager tm;
    tm.apply_nodestime(limits, s, WHITE);
    EXPECT_EQ(tm.available_nodes, 6000000);
    EXPECT_EQ(limits.npmsec, 100);
    EXPECT_EQ(limits.time[WHITE], 6000000);
    EXPECT_EQ(limits.inc[WHITE], 5000);
    tm.plan(limits, s, WHITE, 0);
    EXPECT_GT(tm.optimum_time, 60000);  // in nodes now

    // The budget carries over: the next move plans on it, not on the clock.
    tm.available_nodes = 1000000;
    SearchLimits next;
    next.time[WHITE] = 60000;
    tm.apply_nodestime(next, s, WHITE);
    EXPECT_EQ(next.time[WHITE], 1000000);

    // An overspent budget plans on the least clock there is.
    tm.available_nodes = -500;
    SearchLimits over;
    over.time[WHITE] = 60000;
    tm.apply_nodestime(over, s, WHITE);
    EXPECT_EQ(over.time[WHITE], -500);
    tm.plan(over, s, WHITE, 2);
    EXPECT_EQ(tm.optimum_time, 0);

    // Without a clock nothing is converted.
    SearchLimits none;
    none.movetime = 100;
    tm.apply_nodestime(none, s, WHITE);
    EXPECT_EQ(none.npmsec, 0);
}

TEST(TimeManagerPlan, PerftLeavesTheNodeBudgetAlone) {
    SearchSettings s;
    s.nodestime = 1;
    // A fresh game's budget would be set from a perft's clock, and a running
    // one would lose its place; the counted limits stay in milliseconds.
    for (const int64_t budget : {int64_t(0), int64_t(70000)}) {
        SCOPED_TRACE(budget);
        TimeManager tm;
        tm.available_nodes = budget;
        SearchLimits perft;
        perft.perft = 1;
        perft.time[WHITE] = perft.time[BLACK] = 5000;
        perft.inc[WHITE] = 20;
        tm.apply_nodestime(perft, s, WHITE);
        EXPECT_EQ(tm.available_nodes, budget);
        EXPECT_EQ(perft.npmsec, 0);
        EXPECT_EQ(perft.time[WHITE], 5000);
        EXPECT_EQ(perft.inc[WHITE], 20);
    }
}

TEST(TimeDecision, FallingFactor) {
    struct {
        Value prev_avg, iter, best;
        double expected;
    } cases[] = {
        {100, 100, 100, 0.5},          // 66 / 583 is below the floor
        {120, 110, 100, 406 / 583.0},  // 66 + 280 + 60
        {150, 100, 100, 766 / 583.0},  // 66 + 700
        {INFINITE_SCORE, 0, 0, 1.5},   // no previous move: the ceiling
        {-200, -200, 300, 0.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(falling_factor(c.prev_avg, c.iter, c.best), c.expected);
}

TEST(TimeDecision, ReductionConstants) {
    EXPECT_EQ(time_reduction_for(3, 12), 1.56);
    EXPECT_EQ(time_reduction_for(4, 12), 0.69);
    EXPECT_EQ(time_reduction_for(0, 0), 0.69);
    // The divisors are exactly these doubles.
    EXPECT_EQ(reduction_factor(1.0, 1.56), 2.4 / 3.1668);
    EXPECT_EQ(reduction_factor(0.69, 0.69), (1.4 + 0.69) / 1.4006999999999998);
    EXPECT_DOUBLE_EQ(instability_factor(0.0, 1), 1.0);
    EXPECT_DOUBLE_EQ(instability_factor(2.0, 4), 1.0 + 1.79 * 0.5);
}

TEST(TimeDecision, IterationBudget) {
    IterationTiming it{1000, 120, 110, 100, 2, 12, 1.0, 0.0, 1, 20};
    double reduction = 0;
    const double budget = iteration_time_budget(it, reduction);
    EXPECT_EQ(reduction, 1.56);
    EXPECT_DOUBLE_EQ(budget, 1000 * (406 / 583.0) * (2.4 / 3.1668));

    it.root_move_count = 1;
    it.optimum_time = 100000;
    EXPECT_EQ(iteration_time_budget(it, reduction), 500.0);
}

}  // namespace
}  // namespace Tavrek
