// Worked examples of the search's step arithmetic, each checked through the
// function the node search uses, so that a changed margin, divisor or limit
// fails a case that names its step. The expected figures are worked out by
// hand from the rules, not recomputed from the constants.
#include "search/search_params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/history.h"

namespace Tavrek::Search {
namespace {

struct Example {
    const char* step;
    int actual;
    int expected;
};

TEST(SearchSteps, WorkedExamples) {
    const Example examples[] = {
        // Razoring: alpha - 474 - k x depth^2, k = 96 after four child cut-offs, else 270.
        {"razoring margin, depth 2, 4 child cut-offs", razor_margin(2, 4), 858},
        {"razoring margin, depth 2, 3 child cut-offs", razor_margin(2, 3), 1554},
        {"razoring margin, depth 1", razor_margin(1, 0), 744},

        // Futility: 125 (87 at a cut node without an entry) per ply of depth - improving.
        {"futility margin, depth 3, improving", futility_margin(3, true, false), 250},
        {"futility margin, depth 3, cut node without entry", futility_margin(3, false, true), 261},

        // Null move: R = min((eval - beta) / 152, 6) + depth / 3 + 4.
        {"null-move reduction, eval - beta 2000, depth 12", null_move_reduction(2000, 12), 14},
        {"null-move reduction, eval - beta 151, depth 3", null_move_reduction(151, 3), 5},
        {"null-move reduction, eval - beta 304, depth 8", null_move_reduction(304, 8), 8},
        {"null-move static threshold, beta 100, depth 5", null_move_eval_threshold(100, 5), 261},
        {"null-move verification ply, ply 10, reduced depth 7", null_move_verification_ply(10, 7), 15},

        // Probcut: beta + 168, 70 less when improving.
        {"probcut beta, improving", probcut_beta(100, true), 198},
        {"probcut beta, not improving", probcut_beta(100, false), 268},

        // Late-move reduction base: (R x R' + 1500 - 977 x window / root window) / 1024,
        // one more when R x R' > 850 and not improving.
        {"reduction, product 851, not improving", late_move_reduction(851, 20, 20, false), 2},
        {"reduction, product 850, not improving", late_move_reduction(850, 20, 20, false), 1},
        {"reduction, product 851, improving", late_move_reduction(851, 20, 20, true), 1},
        {"reduction, product 2000, null window of a 40 root window", late_move_reduction(2000, 1, 40, true),
         3},
        {"move-count pruning from move, depth 3, not improving", move_count_pruning_limit(3, false), 6},
        {"move-count pruning from move, depth 3, improving", move_count_pruning_limit(3, true), 12},

        // The stat-score divisor is 14071 from depth 6 to 22, else 10216.
        {"stat-score divisor, depth 5", stat_score_divisor(5), 10216},
        {"stat-score divisor, depth 6", stat_score_divisor(6), 14071},
        {"stat-score divisor, depth 22", stat_score_divisor(22), 14071},
        {"stat-score divisor, depth 23", stat_score_divisor(23), 10216},

        // Singular beta: table value - (64, or 121 for a former PV node) x depth / 64.
        {"singular beta, depth 8", singular_beta(100, 8, false), 92},
        {"singular beta, depth 8, former PV", singular_beta(100, 8, true), 85},
        {"double extension, 19 below singular beta", double_extension_allowed(-19, 0, 11), 1},
        {"double extension, 18 below singular beta", double_extension_allowed(-18, 0, 11), 0},
        {"double extension, twelfth on the path", double_extension_allowed(-100, 0, 12), 0},

        // After alpha is raised: from depth 3 to 11, beta below 13828, value above -11369.
        {"alpha raise, depth 11, beta 13827", reduce_after_alpha_raise(11, 13827, 0), 1},
        {"alpha raise, depth 12", reduce_after_alpha_raise(12, 0, 0), 0},
        {"alpha raise, depth 2", reduce_after_alpha_raise(2, 0, 0), 0},
        {"alpha raise, beta 13828", reduce_after_alpha_raise(11, 13828, 0), 0},
        {"alpha raise, value -11369", reduce_after_alpha_raise(5, 0, -11369), 0},

        // History bonus min(364d - 438, 1501) and malus min(452d - 452, 1478).
        {"history bonus, depth 1", history_bonus(1), -74},
        {"history bonus, depth 5", history_bonus(5), 1382},
        {"history bonus, depth 6 (capped)", history_bonus(6), 1501},
        {"history malus, depth 1", history_malus(1), 0},
        {"history malus, depth 4", history_malus(4), 1356},
        {"history malus, depth 5 (capped)", history_malus(5), 1478},
        {"early refutation penalty, depth 3", early_refutation_penalty(3), 1018},
        {"early refutation penalty, depth 5 (capped)", early_refutation_penalty(5), 1501},

        // Feedback from the change of the static value: -18 x sum, within +-1812.
        {"static-value feedback, 50 then -20", eval_change_feedback(50, -20), -540},
        {"static-value feedback, 100 then 10 (clamped)", eval_change_feedback(100, 10), -1812},
        {"static-value feedback, -100 then -10 (clamped)", eval_change_feedback(-100, -10), 1812},

        // Aspiration: 10 + average^2 / 15335, widened by a third after each failure.
        {"aspiration delta, average 0", aspiration_delta(0), 10},
        {"aspiration delta, average 200", aspiration_delta(200), 12},
        {"aspiration delta, average -1000", aspiration_delta(-1000), 75},
        {"aspiration widening of 12", widen_aspiration(12), 16},
        {"aspiration widening of 75", widen_aspiration(75), 100},
    };
    for (const Example& e : examples) EXPECT_EQ(e.actual, e.expected) << e.step;
}

// The gravity rule of each history table: one bonus of 1501 on an empty entry,
// and the value repeated bonuses settle at: the first entry below the table's
// limit whose step (limit - h) x 1501 / divisor truncates to 0.
TEST(SearchSteps, HistoryTablesSaturateAtTheirLimits) {
    struct Table {
        const char* name;
        void (*update)(int16_t&, int);
        int first_step;
        int settles_at;
    };
    const Table tables[] = {
        {"main history", update_main_history, 1200, 7183 - 5},
        {"continuation history", update_continuation_entry, 1200, 29952 - 24},
        {"pawn history", update_pawn_history, 1200, 8192 - 6},
        {"capture history", update_capture_history, 1200, 10692 - 8},
    };
    for (const Table& t : tables) {
        int16_t h = 0;
        t.update(h, 1501);
        EXPECT_EQ(h, t.first_step) << t.name;
        for (int i = 0; i < 3000; ++i) t.update(h, 1501);
        EXPECT_EQ(h, t.settles_at) << t.name;
        for (int i = 0; i < 6000; ++i) t.update(h, -1501);
        EXPECT_EQ(h, -t.settles_at) << t.name << " (penalties)";
    }
}

}  // namespace
}  // namespace Tavrek::Search
