/*
 * Turns a search thread's root candidates into "info" lines and writes them as one block. The text
 * is composed in full before the output lock is taken, so formatting does not hold the lock.
 * Nodes, tablebase hits and elapsed time are sampled once, so the lines of a block agree on them,
 * while the table fill is read again for each line.
 */
#include "search/pv_info.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "board/move_text.h"
#include "platform/output_lock.h"
#include "search/limits.h"
#include "search/search_control.h"
#include "search/tt.h"
#include "search/uci_text.h"
#include "search/worker_pool.h"

namespace Tavrek {

std::string UCI::format_pv_info(const Position& pos, int depth) {
    const Thread& th = *static_cast<const Thread*>(pos.owner());
    const RootCandidates& rm = th.root_moves;
    const bool tb_ranked = root_ranked_by_tablebases;

    // +1: the first line of a search must not divide by zero.
    const int64_t elapsed = std::max<int64_t>(1, search_elapsed() + 1);
    const uint64_t nodes = worker_pool.nodes_searched();
    const uint64_t tb_hits = worker_pool.tb_hits() + (tb_ranked ? rm.size() : 0);
    // The option is raised to at least 1 before the cast, so a negative value cannot become a huge
    // size_t. An empty root list gives no lines and an empty string, which print_pv_info drops.
    const size_t lines = tactical_mode ? std::min<size_t>(1, rm.size())
                                       : std::min(size_t(std::max(1, search_settings.multi_pv)), rm.size());

    std::ostringstream ss;
    bool first = true;
    for (size_t i = 0; i < lines; ++i) {
        const RootCandidate& r = rm[i];
        const bool updated = r.score != -INFINITE_SCORE;
        if (!updated && depth == 1 && i > 0) continue;

        // A candidate without a score in this iteration shows its previous result: at depth 12 it
        // is reported as depth 11 with previous_score.
        const int d = updated ? depth : std::max(1, depth - 1);
        Value v = updated ? r.uci_score : r.previous_score;
        bool bound_marker = i == th.pv_idx && updated;
        if (v == -INFINITE_SCORE) {
            v = tb_ranked ? r.tb_score : 0;
            if (tb_ranked) bound_marker = false;
        } else if (tb_ranked && std::abs(v) <= TB_WIN_SCORE) {
            // Only a searched score beyond TB_WIN_SCORE in magnitude outranks the tablebase value,
            // which is shown without a bound.
            v = r.tb_score;
            bound_marker = false;
        }

        if (!first) ss << "\n";
        first = false;
        ss << "info depth " << d << " seldepth " << r.sel_depth << " multipv " << i + 1 << " score "
           << UCI::format_score(v);
        if (search_settings.show_wdl) {
            const int32_t w = win_rate_permille(v, pos.game_ply());
            const int32_t l = win_rate_permille(-v, pos.game_ply());
            ss << " wdl " << w << " " << 1000 - w - l << " " << l;
        }
        if (bound_marker)
            ss << (r.score_lower_bound ? " lowerbound" : r.score_upper_bound ? " upperbound" : "");
        ss << " nodes " << nodes << " nps " << nodes * 1000 / uint64_t(elapsed) << " hashfull "
           << transposition_table.fill_permille() << " tbhits " << tb_hits << " time " << elapsed << " pv";
        for (Move m : r.pv) ss << " " << UCI::format_move(m, pos.is_chess960());
    }
    return ss.str();
}

void print_pv_info(const Position& pos, int depth) {
    const std::string text = UCI::format_pv_info(pos, depth);
    if (text.empty()) return;
    SyncOutput out;
    out.stream() << text << std::endl;
}

}  // namespace Tavrek
