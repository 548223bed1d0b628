// How long one move may think: the plan made at the search start, and the
// factors of the per-iteration decision to stop early or to go deeper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "platform/clock.h"
#include "search/limits.h"

namespace Tavrek {

// Times are in milliseconds, or in nodes when "nodestime" is in use.
struct TimeManager {
    int64_t available_nodes = 0;  // node budget of the game with "nodestime"; 0 after a new game
    int64_t start_time = 0;
    int64_t optimum_time = 0;
    int64_t maximum_time = 0;

    // With "nodestime": rewrites the clock and increment of `us` as nodes
    // (from the game's node budget) and sets the nodes-per-ms rate, so that
    // the search measures its time in nodes. Runs at the search start, before
    // the search threads can read the limits.
    void apply_nodestime(SearchLimits& limits, const SearchSettings& settings, Color us);

    // Plans the move of side `us` at game ply `ply`. Does nothing to the
    // budget when neither a clock nor an increment was given; an own clock of
    // zero or below counts as 1 ms, and every input range is clamped so the
    // arithmetic cannot overflow.
    void plan(const SearchLimits& limits, const SearchSettings& settings, Color us, int ply);

    // Milliseconds since start_time.
    int64_t elapsed_ms() const { return monotonic_ms() - start_time; }
};

extern TimeManager time_manager;

// The inputs of the time decision taken after each completed iteration.
struct IterationTiming {
    int64_t optimum_time;
    Value best_previous_average_score;  // of the previous move; 32001 when none
    Value iter_value;                   // best value four iterations back
    Value best_value;
    int32_t prior_best_move_depth;  // depth at which the current best move became best
    int32_t completed_depth;
    double previous_time_reduction;
    double total_changes;  // decayed count of best-move changes over all threads
    size_t thread_count;
    size_t root_move_count;
};

// Clamped to [0.5, 1.5]: a score that falls against the last move and the
// last iterations earns more time.
double falling_factor(Value best_previous_average_score, Value iter_value, Value best_value);

// 1.56 when the best move has been stable for more than eight iterations, else 0.69.
double time_reduction_for(int32_t prior_best_move_depth, int32_t completed_depth);

double reduction_factor(double previous_time_reduction, double time_reduction);

double instability_factor(double total_changes, size_t thread_count);

// The time the iteration may have used before the search stops; sets
// `time_reduction` to the value the next search will see as the previous one.
double iteration_time_budget(const IterationTiming& t, double& time_reduction);

}  // namespace Tavrek
