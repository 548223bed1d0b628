// The iterative deepening that every search thread runs: aspiration windows,
// MultiPV lines and, on the main thread, the time decisions between iterations.
#include <algorithm>
#include <cstdlib>

#include "board/movegen.h"
#include "search/limits.h"
#include "search/pv_info.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_frame.h"
#include "search/search_params.h"
#include "search/skill.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/worker_pool.h"

namespace Tavrek {

// Deepens the root search one iteration at a time, each iteration searching its lines inside a
// score window that is moved until the value falls within it. Every thread runs the same loop on
// its own root_moves, and the threads meet in worker_pool: stop ends the loops and increase_depth
// tells them whether to go deeper. The main thread alone prints lines, gathers the best-move
// changes and weighs elapsed time against a budget. After its loop it also saves the time
// reduction and may swap a weakened choice to the front.
int32_t tactical_mode = 0;
bool variety_mode = false;
bool root_ranked_by_tablebases = false;

// Returns nodes instead of milliseconds when npmsec is set, matching the time plan, whose clocks
// apply_nodestime has then turned into nodes.
int64_t search_elapsed() {
    return search_limits.npmsec ? int64_t(worker_pool.nodes_searched()) : time_manager.elapsed_ms();
}

bool search_waits_for_gui() { return search_limits.infinite != 0 || worker_pool.main()->ponder.load(); }

// Needs a non-empty root_moves, because its first entry is read after each iteration. Deepening
// continues from the current root_depth, which is not reset here.
void Thread::search() {
    const bool is_main = idx == 0;
    MainThread* mt = is_main ? static_cast<MainThread*>(this) : nullptr;
    const Color us = root_pos.side_to_move(), them = opponent(us);
    const SearchSettings& settings = search_settings;

    // Seven guard frames below the root let every node read six plies back.
    SearchStack stack;
    SearchFrame* root = stack.init(history);

    // Values of the previous move seed the time decisions.
    Value& best_value = eval_ctx.best_value;
    // best_value refers into eval_ctx, so each assignment also changes what this thread's static
    // values depend on.
    best_value = -INFINITE_SCORE;
    if (is_main)
        for (Value& v : mt->iter_value)
            v = mt->best_previous_score == INFINITE_SCORE ? 0 : mt->best_previous_score;

    // Number of lines: MultiPV, at least four for a weakened choice, or the
    // wider modes' own counts.
    size_t line_count = size_t(std::max(1, settings.multi_pv));
    SkillLevel skill = SkillLevel::from_settings(settings);
    if (skill.enabled()) line_count = std::max<size_t>(line_count, 4);
    if (variety_mode)
        line_count = 3;
    else if (tactical_mode)
        line_count = size_t(1) << tactical_mode;
    // Keeps pv_idx inside the list: tactical_mode 3 asks for 8 lines, but a root with 5 moves gets
    // 5.
    line_count = std::min(line_count, root_moves.size());

    // Rating advantage (left as it was when 0)
    if (settings.rating_adv != 0) {
        eval_ctx.rating_bonus[us] = settings.rating_adv * 276 / 400;
        eval_ctx.rating_bonus[them] = -eval_ctx.rating_bonus[us];
    }

    Move prior_best_move = MOVE_NONE;
    int32_t prior_best_move_depth = 0;
    int32_t repeat_count = 0;
    double total_changes = 0.0;
    double time_reduction = 1.0;
    int iter_idx = 0;
    const bool time_managed = search_limits.use_time_management() && !search_limits.infinite;

    // The depth limit ends only the main thread's loop; the others run on until stop or the
    // maximum depth.
    while (++root_depth <= MAX_SEARCH_PLY - 1 && !worker_pool.stop &&
           !(is_main && search_limits.depth && root_depth > search_limits.depth)) {
        if (is_main) total_changes *= 0.5;
        for (RootCandidate& rm : root_moves) rm.previous_score = rm.score;

        size_t first_line = 0;
        pv_last = 0;
        if (!worker_pool.increase_depth) ++repeat_count;

        for (pv_idx = 0; pv_idx < line_count && !worker_pool.stop; ++pv_idx) {
            // Lines are searched within groups of equal tablebase rank.
            if (pv_idx == pv_last) {
                // Ranks 5, 5, 3 give the groups [0, 2) and [2, 3). Sorting stays inside a group,
                // so a good score cannot lift a move over a better rank.
                first_line = pv_last;
                for (pv_last++; pv_last < root_moves.size(); ++pv_last)
                    if (root_moves[pv_last].tb_rank != root_moves[first_line].tb_rank) break;
            }

            sel_depth = 0;
            const Value avg = root_moves[pv_idx].average_score;
            Value delta = Search::aspiration_delta(avg);
            Value alpha = std::max(avg - delta, -INFINITE_SCORE);
            Value beta = std::min(avg + delta, INFINITE_SCORE);

            // For avg = 66 this gives 103 * 99 / 219 = 46 for us and -116 * 106 / 201 = -61 for
            // them. The added constants keep both divisors above zero.
            eval_ctx.optimism[us] = 103 * (avg + 33) / (std::abs(avg + 34) + 119);
            eval_ctx.optimism[them] = -116 * (avg + 40) / (std::abs(avg + 12) + 123);

            int fail_high_count = 0;
            while (true) {
                // At root_depth 10, a repeat_count of 3 takes off 3 * 4 / 4 = 3 plies and two fail
                // highs take off 2 more, leaving 5.
                const int search_depth =
                    std::max(1, root_depth - fail_high_count - (3 * (repeat_count + 1)) / 4);
                best_value = Search::alpha_beta_root(root_pos, root, alpha, beta, search_depth);
                // Starts at pv_idx so that lines already finished in this iteration keep their
                // places.
                sort_candidates(root_moves, pv_idx, pv_last);
                if (worker_pool.stop) break;

                if (is_main && line_count == 1 && (best_value <= alpha || best_value >= beta) &&
                    search_elapsed() > 3000)
                    print_pv_info(root_pos, root_depth);

                // With window 40..60 and delta 10, a value of 35 gives 25..50, while 65 gives
                // 40..75. Delta widens only afterwards.
                if (best_value <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(best_value - delta, -INFINITE_SCORE);
                    fail_high_count = 0;
                    // A falling score withdraws the decision to stop at ponderhit, so the time
                    // check below runs again.
                    if (is_main) mt->stop_on_ponderhit = false;
                } else if (best_value >= beta) {
                    beta = std::min(best_value + delta, INFINITE_SCORE);
                    ++fail_high_count;
                } else {
                    break;
                }
                delta = Search::widen_aspiration(delta);
            }

            sort_candidates(root_moves, first_line, pv_idx + 1);
            if (is_main && (worker_pool.stop || pv_idx + 1 == line_count || search_elapsed() > 3000))
                print_pv_info(root_pos, root_depth);
        }

        // An interrupted iteration does not count, although root_depth has already advanced.
        if (!worker_pool.stop) completed_depth = root_depth;

        if (root_moves[0].pv[0] != prior_best_move) {
            prior_best_move = root_moves[0].pv[0];
            prior_best_move_depth = root_depth;
        }

        // Mate limit. While the GUI still has to say "stop" or "ponderhit",
        // only this thread's thinking ends: stopping the pool would let
        // "bestmove" out early.
        if (search_limits.mate && best_value > TB_WIN_SCORE &&
            2 * int64_t(search_limits.mate) >= MATE_SCORE - best_value) {
            // With a mate limit of 3, this is reached once the mate is at most 6 plies away.
            if (search_waits_for_gui()) break;
            worker_pool.stop.exchange(true);
        }

        if (!is_main) continue;

        // Level 5.7 picks after depth 6, and that stored choice is the one played at the end.
        if (skill.enabled() && root_depth == int(skill.level) + 1) skill.pick_move(root_moves, line_count);

        // The exchange resets each counter, so a change is counted once; the halving above lets
        // older ones fade.
        for (Thread* th : worker_pool) total_changes += double(th->best_move_changes.exchange(0));

        if (time_managed && !worker_pool.stop && !mt->stop_on_ponderhit) {
            const IterationTiming timing{time_manager.optimum_time,   mt->best_previous_average_score,
                                         mt->iter_value[iter_idx],    best_value,
                                         prior_best_move_depth,       completed_depth,
                                         mt->previous_time_reduction, total_changes,
                                         worker_pool.size(),          root_moves.size()};
            // Also sets time_reduction, which the next move's budget uses.
            const double budget = iteration_time_budget(timing, time_reduction);
            const double elapsed = double(search_elapsed());
            if (elapsed > budget) {
                if (mt->ponder)
                    mt->stop_on_ponderhit = true;
                else
                    worker_pool.stop.exchange(true);
            } else if (mt->ponder) {
                worker_pool.increase_depth.exchange(true);
            } else {
                // With a budget of 1000, 400 elapsed lets the depth grow; 600 makes each thread
                // raise its repeat_count in the next iteration.
                worker_pool.increase_depth.exchange(elapsed <= budget * 0.5);
            }
        }

        // Written after the budget has read this slot, which therefore held the value from four
        // iterations ago, or the seed during the first four.
        mt->iter_value[iter_idx] = best_value;
        iter_idx = (iter_idx + 1) % 4;
    }

    // The main thread carries its time reduction to the next move and plays
    // the weakened choice.
    if (!is_main) return;
    mt->previous_time_reduction = time_reduction;
    if (skill.enabled()) {
        // If the loop ended before the picking depth, best is still MOVE_NONE and the choice is
        // made now.
        const Move chosen = skill.best ? skill.best : skill.pick_move(root_moves, line_count);
        auto it = std::find(root_moves.begin(), root_moves.end(), chosen);
        if (it != root_moves.end()) std::swap(root_moves[0], *it);
    }
}

}  // namespace Tavrek
