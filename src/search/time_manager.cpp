#include "search/time_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tavrek {

TimeManager time_manager;

namespace {

// About 35 years: any real clock fits, and node budgets derived from it
// ("nodestime" is at most 10000 per ms) stay far below the 64-bit range.
constexpr int64_t MAX_CLOCK = int64_t(1) << 40;
constexpr int64_t MAX_NODE_CLOCK = MAX_CLOCK * 10000;
constexpr int64_t MAX_BUDGET = std::numeric_limits<int64_t>::max() / 4;

int64_t to_budget(double v) {
    if (!(v > -double(MAX_BUDGET))) return -MAX_BUDGET;  // also catches NaN
    if (v > double(MAX_BUDGET)) return MAX_BUDGET;
    return int64_t(v);
}

}  // namespace

void TimeManager::apply_nodestime(SearchLimits& limits, const SearchSettings& settings, Color us) {
    const int64_t npmsec = std::max(0, settings.nodestime);
    // A perft count searches nothing, so it spends none of the game's budget.
    if (npmsec == 0 || limits.perft || !limits.use_time_management()) return;
    const int64_t time = std::clamp<int64_t>(limits.time[us], 1, MAX_CLOCK);
    const int64_t inc = std::clamp<int64_t>(limits.inc[us], 0, MAX_CLOCK);
    if (available_nodes == 0) available_nodes = npmsec * time;
    limits.npmsec = npmsec;
    limits.time[us] = available_nodes;
    limits.inc[us] = inc * npmsec;
}

void TimeManager::plan(const SearchLimits& limits, const SearchSettings& settings, Color us, int ply) {
    start_time = limits.start_time;
    if (!limits.use_time_management()) return;

    const int64_t min_think = std::max(0, settings.min_thinking_time);
    const int64_t overhead = std::max(0, settings.move_overhead);
    const int64_t slow_mover = std::max(1, settings.slow_mover);

    // Clocks in nodes ("nodestime") run up to 10000 times larger. A game that
    // overspent its node budget plans on the least clock there is rather
    // than on a negative one.
    const int64_t time = std::clamp<int64_t>(limits.time[us], 1, MAX_NODE_CLOCK);
    const int64_t inc = std::clamp<int64_t>(limits.inc[us], 0, MAX_NODE_CLOCK);

    const int32_t movestogo = std::max(0, limits.movestogo);
    const int64_t mtg = (movestogo >= 1 && movestogo <= 50) ? movestogo : 50;

    // 128-bit: time and increment are each below 2^54, so nothing here can wrap.
    __int128 left = __int128(time) + __int128(inc) * (mtg - 1) - __int128(overhead) * (2 + mtg);
    left = std::max<__int128>(1, left);
    left = slow_mover * left / 100;
    // "Slow Mover" at its minimum can scale 1 ms down to 0.
    const int64_t time_left = int64_t(std::clamp<__int128>(left, 1, MAX_BUDGET));

    const double t = double(time), tl = double(time_left);
    const double optimum_extra = std::clamp(1.0 + 12.5 * double(inc) / t, 1.0, 1.12);
    const double optimum_constant = std::min(0.00335 + 0.0003 * std::log10(t / 1000.0), 0.0048);
    const double maximum_constant = std::max(3.6 + 3.0 * std::log10(t / 1000.0), 2.7);

    double optimum_scale, maximum_scale;
    if (movestogo == 0) {
        optimum_scale =
            std::min(0.012 + std::pow(ply + 3.3, 0.44) * optimum_constant, 0.2 * t / tl) * optimum_extra;
        maximum_scale = std::min(6.8, maximum_constant + ply / 12.2);
    } else {
        optimum_scale = std::min((0.88 + ply / 116.4) / double(mtg), 0.88 * t / tl);
        maximum_scale = std::min(6.3, 1.5 + 0.11 * double(mtg));
    }

    optimum_time = std::max(min_think, to_budget(optimum_scale * tl));
    maximum_time =
        to_budget(std::min(0.84 * t - double(overhead), maximum_scale * double(optimum_time))) - 10;
    if (settings.ponder) optimum_time += optimum_time / 4;
}

double falling_factor(Value best_previous_average_score, Value iter_value, Value best_value) {
    // Every operand is a search value (|v| <= 32002), so the sum fits in 32 bits.
    const int32_t numerator =
        66 + 14 * (best_previous_average_score - best_value) + 6 * (iter_value - best_value);
    return std::clamp(numerator / 583.0, 0.5, 1.5);
}

double time_reduction_for(int32_t prior_best_move_depth, int32_t completed_depth) {
    return prior_best_move_depth + 8 < completed_depth ? 1.56 : 0.69;
}

double reduction_factor(double previous_time_reduction, double time_reduction) {
    return (1.4 + previous_time_reduction) / (2.03 * time_reduction);
}

double instability_factor(double total_changes, size_t thread_count) {
    return 1.0 + 1.79 * total_changes / double(std::max<size_t>(1, thread_count));
}

double iteration_time_budget(const IterationTiming& it, double& time_reduction) {
    time_reduction = time_reduction_for(it.prior_best_move_depth, it.completed_depth);
    double budget = double(it.optimum_time) *
                    falling_factor(it.best_previous_average_score, it.iter_value, it.best_value) *
                    reduction_factor(it.previous_time_reduction, time_reduction) *
                    instability_factor(it.total_changes, it.thread_count);
    if (it.root_move_count == 1) budget = std::min(500.0, budget);
    return budget;
}

}  // namespace Tavrek
