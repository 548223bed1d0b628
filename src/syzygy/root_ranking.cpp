/*
 * Gives each root move a rank and a score from the tables and decides whether the node searches
 * should probe too. rank_root_moves copies the options into tb_search_config, tries rank_by_dtz,
 * falls back to rank_by_wdl, then sorts. Both rankers make each move, probe from the opponent's
 * side, negate the result and unmake the move before they look at the status.
 */
#include "syzygy/root_ranking.h"

#include <algorithm>

#include "board/movegen.h"
#include "syzygy/probe.h"
#include "syzygy/registry.h"

namespace Tavrek::Syzygy {

TBSearchConfig tb_search_config;

namespace {

// [outcome + 2]
constexpr int32_t wdl_to_rank[5] = {-TB_WIN_RANK, -TB_WIN_RANK + 101, 0, TB_WIN_RANK - 101, TB_WIN_RANK};
// Cursed wins and blessed losses score just off a draw, so they stay distinguishable from it
// without counting as decided.
constexpr Value wdl_to_score[5] = {-TB_WIN_SCORE, -2, 0, 2, TB_WIN_SCORE};

// Ranks by the distance to zeroing, which keeps a win within the
// fifty-move horizon; false when some DTZ probe failed.
bool rank_by_dtz(Position& pos, std::vector<TBRootMove>& moves, bool rule50) {
    TBProbeStatus status = PROBE_OK;
    const int cnt50 = pos.rule50();
    const bool rep = pos.has_repetition_in_history();
    // With the rule on, ranks down to TB_WIN_RANK - 100 score as full wins. Without it the bound
    // is 1, so any positive rank is a win and any negative one a loss.
    const int32_t bound = rule50 ? TB_WIN_RANK - 100 : 1;
    for (TBRootMove& rm : moves) {
        PositionState st;
        pos.make_move(rm.move, st);
        int dtz;
        if (pos.rule50() == 0) {
            status = PROBE_OK;
            // 2 - wdl is the index for the mover's outcome: an opponent's loss (-2) gives entry 4,
            // a distance of 1. wdl_score expects the status to be Ok beforehand, hence the reset.
            dtz = wdl_to_dtz[2 - wdl_score(pos, &status)];
        } else if (pos.is_draw(1)) {
            dtz = 0;
        } else {
            const int r = dtz_score(pos, &status);
            // The root move adds one ply: r = -5, lost for the opponent, becomes 6, and r = 5
            // becomes -6.
            dtz = r < 0 ? 1 - r : r > 0 ? -r - 1 : 0;
        }
        // A distance of 2 comes from r = -1. If the opponent is already mated, the root move
        // itself ended the game, so it counts as 1. This has to be tested before the move is
        // unmade.
        if (dtz == 2 && is_checkmated(pos)) dtz = 1;
        pos.unmake_move(rm.move);
        if (status == PROBE_FAILED) return false;

        int32_t rank = 0;
        if (dtz > 0) {
            const int s = dtz + cnt50;
            // With dtz 10 and a counter of 20 the win gets the full rank. After a repetition it
            // gets TB_WIN_RANK - 30 instead, so shorter wins sort first and progress is made.
            rank = s <= 99 && !rep ? TB_WIN_RANK : TB_WIN_RANK - s;
        } else if (dtz < 0) {
            // A loss near the fifty-move horizon ranks higher: dtz -60 with a counter of 10 gives
            // 130, hence -TB_WIN_RANK + 70, whereas dtz -30 gives 70 and the lowest rank.
            rank = 2 * -dtz + cnt50 < 100 ? -TB_WIN_RANK : -TB_WIN_RANK + (-dtz + cnt50);
        }
        rm.tb_rank = rank;
        // Wins beyond the bound get a small score that shrinks with distance: s = 105 gives 95 *
        // 208 / 200 = 98, and never less than 3.
        rm.tb_score = rank >= bound   ? TB_WIN_SCORE
                      : rank > 0      ? std::max(3, rank - (TB_WIN_RANK - 200)) * 208 / 200
                      : rank == 0     ? 0
                      : rank > -bound ? std::min(-3, rank + (TB_WIN_RANK - 200)) * 208 / 200
                                      : -TB_WIN_SCORE;
    }
    return true;
}

// Ranks by outcome alone; false when some WDL probe failed.
bool rank_by_wdl(Position& pos, std::vector<TBRootMove>& moves, bool rule50) {
    for (TBRootMove& rm : moves) {
        // Each move starts afresh: the failed DTZ attempt left the status Failed.
        TBProbeStatus status = PROBE_OK;
        PositionState st;
        pos.make_move(rm.move, st);
        const int wdl = pos.is_draw(1) ? WDL_DRAW : -wdl_score(pos, &status);
        pos.unmake_move(rm.move);
        if (status == PROBE_FAILED) return false;
        rm.tb_rank = wdl_to_rank[wdl + 2];
        rm.tb_score = rule50 ? wdl_to_score[wdl + 2] : wdl > 0 ? TB_WIN_SCORE : wdl < 0 ? -TB_WIN_SCORE : 0;
    }
    return true;
}

}  // namespace

void rank_root_moves(Position& pos, std::vector<TBRootMove>& moves, const TBOptions& options) {
    TBSearchConfig& config = tb_search_config;
    config.root_in_tables = false;
    config.use_rule50 = options.rule50;
    config.probe_depth = options.probe_depth;
    config.probe_limit = options.probe_limit;
    if (config.probe_limit > tb_max_pieces) {
        config.probe_limit = tb_max_pieces;
        // When the tables hold fewer pieces than the option allows, the depth condition is dropped
        // as well.
        config.probe_depth = 0;
    }

    if (config.probe_limit < pos.count_all() || pos.castling_rights()) {
        for (TBRootMove& rm : moves) rm.tb_rank = 0;
        return;
    }

    // An empty move list makes this true, so moves.front() below is never read on an empty vector.
    const bool by_dtz = rank_by_dtz(pos, moves, options.rule50);
    if (!by_dtz && !rank_by_wdl(pos, moves, options.rule50)) {
        // A ranker that fails midway has already ranked some moves, so all ranks are cleared.
        for (TBRootMove& rm : moves) rm.tb_rank = 0;
        return;
    }
    config.root_in_tables = true;

    std::stable_sort(moves.begin(), moves.end(),
                     [](const TBRootMove& a, const TBRootMove& b) { return a.tb_rank > b.tb_rank; });
    // A search that already knows the best move by distance, or that cannot
    // win, gains nothing from probing.
    if (by_dtz || moves.front().tb_score <= 0) config.probe_limit = 0;
}

}  // namespace Tavrek::Syzygy
