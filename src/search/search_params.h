// The numbers of the search, grouped by the step that uses them, with the
// small computations built from them. Each step of the node searches reads its
// margins here, so a changed constant changes one line and the tests that pin
// its worked examples name the step. Integer divisions truncate toward zero,
// as everywhere in the search.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/types.h"

namespace Tavrek::Search {

// --- History updates -------------------------------------------------------
// Each table's entries move toward +-limit and saturate there; the divisor
// sets how fast. // {limit, divisor}
constexpr int MAIN_HISTORY_LIMIT = 7183, MAIN_HISTORY_DIVISOR = 8978;
constexpr int CONTINUATION_LIMIT = 29952, CONTINUATION_DIVISOR = 37440;
constexpr int PAWN_HISTORY_LIMIT = 8192, PAWN_HISTORY_DIVISOR = 10240;
constexpr int CAPTURE_HISTORY_LIMIT = 10692, CAPTURE_HISTORY_DIVISOR = 13365;

// The reward of a move that proved good at depth d, and the penalty of one
// that did not; both grow with depth up to a cap.
constexpr int HISTORY_BONUS_SLOPE = 364, HISTORY_BONUS_OFFSET = 438, HISTORY_BONUS_MAX = 1501;
constexpr int HISTORY_MALUS_SLOPE = 452, HISTORY_MALUS_MAX = 1478;
constexpr int history_bonus(int d) {
    return std::min(HISTORY_BONUS_SLOPE * d - HISTORY_BONUS_OFFSET, HISTORY_BONUS_MAX);
}
constexpr int history_malus(int d) {
    return std::min(HISTORY_MALUS_SLOPE * d - HISTORY_MALUS_SLOPE, HISTORY_MALUS_MAX);
}

// The previous move's penalty when a table or experience entry already
// refutes it early: the bonus of one ply deeper.
constexpr int early_refutation_penalty(int d) { return history_bonus(d + 1); }

// --- Feedback for the previous move from the change of the static value ----
constexpr int EVAL_FEEDBACK_SCALE = 18, EVAL_FEEDBACK_MAX = 1812;
constexpr int eval_change_feedback(Value parent_eval, Value eval) {
    return std::clamp(-EVAL_FEEDBACK_SCALE * (parent_eval + eval), -EVAL_FEEDBACK_MAX, EVAL_FEEDBACK_MAX);
}
// The pawn-structure history gets a quarter of it.
constexpr int EVAL_FEEDBACK_PAWN_DIVISOR = 4;

// --- Razoring: a node far below alpha is settled by quiescence -------------
constexpr int RAZOR_BASE = 474;
constexpr int RAZOR_DEPTH_SQUARED = 270;
// Children that failed high often make this node less likely to be hopeless.
constexpr int RAZOR_DEPTH_SQUARED_AFTER_CUTOFFS = 96, RAZOR_CUTOFFS = 4;
constexpr int razor_margin(int depth, int child_cutoff_count) {
    const int k =
        child_cutoff_count >= RAZOR_CUTOFFS ? RAZOR_DEPTH_SQUARED_AFTER_CUTOFFS : RAZOR_DEPTH_SQUARED;
    return RAZOR_BASE + k * depth * depth;
}

// --- Futility pruning: a node far above beta at low depth returns eval -----
constexpr int FUTILITY_MAX_DEPTH = 8;
constexpr int FUTILITY_MARGIN = 125;
// An expected cut node without a table entry is trusted with less margin.
constexpr int FUTILITY_MARGIN_CUT_NODE = 87;
constexpr int FUTILITY_STAT_DIVISOR = 321;
// Above this the static value is close enough to the decisive band not to be trusted.
constexpr int FUTILITY_MAX_EVAL = 29461;
constexpr int futility_margin(int depth, bool improving, bool cut_node_without_entry) {
    return (cut_node_without_entry ? FUTILITY_MARGIN_CUT_NODE : FUTILITY_MARGIN) * (depth - int(improving));
}

// --- Null-move search -------------------------------------------------------
constexpr int NULL_MOVE_MAX_PARENT_STAT = 17256;
// The static value must stand this far above beta - 24 x depth.
constexpr int NULL_MOVE_EVAL_DEPTH_SLOPE = 24, NULL_MOVE_EVAL_OFFSET = 281;
constexpr int null_move_eval_threshold(Value beta, int depth) {
    return beta - NULL_MOVE_EVAL_DEPTH_SLOPE * depth + NULL_MOVE_EVAL_OFFSET;
}
// Reduction: a base, a third of the depth, and more the further eval is above beta.
constexpr int NULL_MOVE_BASE_REDUCTION = 4, NULL_MOVE_DEPTH_DIVISOR = 3;
constexpr int NULL_MOVE_EVAL_DIVISOR = 152, NULL_MOVE_MAX_EVAL_REDUCTION = 6;
constexpr int null_move_reduction(Value eval_above_beta, int depth) {
    return std::min(eval_above_beta / NULL_MOVE_EVAL_DIVISOR, NULL_MOVE_MAX_EVAL_REDUCTION) +
           depth / NULL_MOVE_DEPTH_DIVISOR + NULL_MOVE_BASE_REDUCTION;
}
// Up to this depth a null-move cut-off is trusted without a verification search.
constexpr int NULL_MOVE_VERIFY_ABOVE_DEPTH = 13;
// While verifying, null moves are off for the next three quarters of the reduced depth.
constexpr int null_move_verification_ply(int ply, int reduced_depth) { return ply + 3 * reduced_depth / 4; }

// --- Internal iterative reduction: no table move, less depth ----------------
constexpr int IIR_PV_REDUCTION = 2, IIR_PV_REDUCTION_DEEP_ENTRY = 4;
constexpr int IIR_CUT_NODE_MIN_DEPTH = 8, IIR_CUT_NODE_REDUCTION = 2;

// --- Probcut: a capture that beats beta by a margin in a reduced search -----
constexpr int PROBCUT_MARGIN = 168, PROBCUT_IMPROVING_BONUS = 70;
constexpr int PROBCUT_MIN_DEPTH = 4;  // depth > 3
// The confirming search is this much shallower; the stored depth one ply deeper than that.
constexpr int PROBCUT_SEARCH_REDUCTION = 4, PROBCUT_STORE_REDUCTION = 3;
constexpr Value probcut_beta(Value beta, bool improving) {
    return beta + PROBCUT_MARGIN - (improving ? PROBCUT_IMPROVING_BONUS : 0);
}
// In check: a deep enough table capture this far above beta.
constexpr int SMALL_PROBCUT_MARGIN = 416, SMALL_PROBCUT_DEPTH_SLACK = 4;

// --- Move loop: late-move reduction base ------------------------------------
constexpr int LMR_OFFSET = 1500, LMR_DELTA_SCALE = 977, LMR_DIVISOR = 1024;
// A large base reduction of a node that is not improving is one ply more.
constexpr int LMR_NOT_IMPROVING_ABOVE = 850;
constexpr int late_move_reduction(int base_product, Value window, Value root_delta, bool improving) {
    return (base_product + LMR_OFFSET - LMR_DELTA_SCALE * window / root_delta) / LMR_DIVISOR +
           int(base_product > LMR_NOT_IMPROVING_ABOVE && !improving);
}

// --- Move loop: shallow-depth pruning ----------------------------------------
// Quiet moves are skipped once this many moves were searched.
constexpr int move_count_pruning_limit(int depth, bool improving) {
    return improving ? 3 + depth * depth : (3 + depth * depth) / 2;
}
constexpr int CAPTURE_FUTILITY_MAX_DEPTH = 7;
constexpr int CAPTURE_FUTILITY_BASE = 239, CAPTURE_FUTILITY_DEPTH_SLOPE = 291,
              CAPTURE_FUTILITY_HISTORY_DIVISOR = 7;
constexpr int CAPTURE_SEE_DEPTH_SLOPE = 185;  // captures and checks must keep -185 x depth
constexpr int QUIET_HISTORY_PRUNE_MAX_DEPTH = 5, QUIET_HISTORY_PRUNE_SLOPE = 3645;
constexpr int QUIET_HISTORY_DEPTH_DIVISOR = 7836;
constexpr int QUIET_FUTILITY_MAX_DEPTH = 12, QUIET_FUTILITY_DEPTH_SLOPE = 127;
// A node whose best value already lags its static value by this much prunes with the larger margin.
constexpr int QUIET_FUTILITY_LAG = 62, QUIET_FUTILITY_LAGGING = 123, QUIET_FUTILITY_MARGIN = 77;
constexpr int QUIET_SEE_DEPTH_SQUARED = 26;

// --- Move loop: extensions -------------------------------------------------
// Singular test of the table move.
constexpr int SINGULAR_MIN_DEPTH = 4;
constexpr int SINGULAR_DEEP_ITERATION = 24;  // later iterations test one ply shallower
constexpr int SINGULAR_PV_ENTRY_EXTRA_DEPTH = 2;
constexpr int SINGULAR_ENTRY_DEPTH_SLACK = 3;
constexpr int SINGULAR_MARGIN_SCALE = 64, SINGULAR_MARGIN_FORMER_PV = 57;
constexpr Value singular_beta(Value tt_value, int depth, bool non_pv_former_pv) {
    return tt_value - (SINGULAR_MARGIN_SCALE + (non_pv_former_pv ? SINGULAR_MARGIN_FORMER_PV : 0)) * depth /
                          SINGULAR_MARGIN_SCALE;
}
// A table move this far better than every other earns a double extension,
// at most this many times on a path.
constexpr int DOUBLE_EXTENSION_MARGIN = 18, DOUBLE_EXTENSION_MAX = 11;
constexpr bool double_extension_allowed(Value v, Value singular_beta, int double_extensions) {
    return v < singular_beta - DOUBLE_EXTENSION_MARGIN && double_extensions <= DOUBLE_EXTENSION_MAX;
}
constexpr int DOUBLE_EXTENSION_DEEPEN_BELOW = 15;  // the node itself goes one ply deeper below this depth
constexpr int NEGATIVE_EXTENSION_CUT_NODE_DEPTH = 19;
constexpr int CHECK_EXTENSION_MIN_DEPTH = 10;  // depth > 9
constexpr int KILLER_EXTENSION_HISTORY = 4193;

// --- Move loop: reduction adjustments ----------------------------------------
constexpr int PARENT_LATE_MOVE_COUNT = 7;
constexpr int STAT_SCORE_OFFSET = 3848;
constexpr int STAT_SCORE_DIVISOR_MID = 14071, STAT_SCORE_DIVISOR_EDGE = 10216;
constexpr int STAT_SCORE_MID_MIN_DEPTH = 6, STAT_SCORE_MID_MAX_DEPTH = 22;
constexpr int stat_score_divisor(int depth) {
    return depth >= STAT_SCORE_MID_MIN_DEPTH && depth <= STAT_SCORE_MID_MAX_DEPTH ? STAT_SCORE_DIVISOR_MID
                                                                                  : STAT_SCORE_DIVISOR_EDGE;
}
constexpr int CHILD_CUTOFFS_FOR_REDUCTION = 3;

// --- Move loop: re-searches --------------------------------------------------
constexpr int DEEPER_MARGIN = 51, DEEPER_DEPTH_SLOPE = 10;
constexpr int MUCH_DEEPER_MARGIN = 700, MUCH_DEEPER_MAX = 6;
constexpr int REDUCTION_SHALLOW_FULL_DEPTH = 3;  // r above this searches one ply less

// --- Move loop: after alpha is raised -----------------------------------------
constexpr int ALPHA_RAISE_MIN_DEPTH = 3, ALPHA_RAISE_MAX_DEPTH = 11, ALPHA_RAISE_REDUCTION = 2;
constexpr int ALPHA_RAISE_MAX_BETA = 13828, ALPHA_RAISE_MIN_VALUE = -11369;
constexpr bool reduce_after_alpha_raise(int depth, Value beta, Value value) {
    return depth >= ALPHA_RAISE_MIN_DEPTH && depth <= ALPHA_RAISE_MAX_DEPTH && beta < ALPHA_RAISE_MAX_BETA &&
           value > ALPHA_RAISE_MIN_VALUE;
}
constexpr int SEARCHED_MOVES_KEPT = 32;

// --- End of the node ---------------------------------------------------------
// When every move failed low, the previous move gets a bonus of up to four
// times history_bonus.
constexpr int FAIL_LOW_DEEP = 6, FAIL_LOW_MARGIN = 657, FAIL_LOW_PARENT_MOVES = 10;
// A best move this far above beta gets the next depth's bonus.
constexpr int BIG_CUTOFF_MARGIN = 168;

// --- Quiescence ---------------------------------------------------------------
constexpr int QS_FUTILITY_MARGIN = 200;
constexpr int QS_MOVES_BEFORE_FUTILITY = 2;
constexpr int QS_SEE_SCALE = 4;
constexpr int QS_SEE_THRESHOLD = -90;
constexpr int QS_MAX_QUIET_CHECK_EVASIONS = 1;

// --- Root iterations: aspiration windows --------------------------------------
// The window around the previous average widens with its square, and by a
// third at each failed search.
constexpr int ASPIRATION_BASE = 10;
constexpr uint32_t ASPIRATION_DIVISOR = 15335;
constexpr Value aspiration_delta(Value average) {
    // |average| <= 32001, so the square fits in 32 unsigned bits.
    return ASPIRATION_BASE + Value(uint32_t(average) * uint32_t(average) / ASPIRATION_DIVISOR);
}
constexpr Value widen_aspiration(Value delta) { return delta + delta / 3; }

}  // namespace Tavrek::Search
