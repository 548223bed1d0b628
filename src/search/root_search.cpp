// The root node's own duties: its move set, its candidates and "currmove".
#include "search/root_search.h"

#include <algorithm>
#include <ostream>

#include "board/move_text.h"
#include "platform/output_lock.h"
#include "search/limits.h"
#include "search/time_manager.h"
#include "search/worker_pool.h"

namespace Tavrek::Search {

// The lookup compares through RootCandidate::operator==, that is by pv[0]; the entry at pv_last is
// already outside the range.
bool root_line_has(const Thread& th, Move m) {
    const auto first = th.root_moves.begin() + std::ptrdiff_t(th.pv_idx);
    const auto last = th.root_moves.begin() + std::ptrdiff_t(th.pv_last);
    return std::find(first, last, m) != last;
}

void report_current_move(const Thread& th, const Position& pos, int depth, Move m, int move_count) {
    const int64_t elapsed =
        search_limits.npmsec ? int64_t(worker_pool.nodes_searched()) : time_manager.elapsed_ms();
    if (elapsed <= 3000) return;
    SyncOutput out;
    // Adding pv_idx numbers the move across the whole root list: the third move searched with
    // pv_idx 1 is number 4.
    out.stream() << "info depth " << depth << " currmove " << UCI::format_move(m, pos.is_chess960())
                 << " currmovenumber " << (move_count + th.pv_idx) << std::endl;
}

void update_root_candidate(Thread& th, Move m, Value value, Value alpha, Value beta, int move_count,
                           const Move* child_pv) {
    // m must be in root_moves, as the result of the lookup is dereferenced directly.
    RootCandidate& rm = *std::find(th.root_moves.begin(), th.root_moves.end(), m);
    // The newest value weighs two thirds: an average of 30 followed by 60 becomes 50.
    rm.average_score = rm.average_score == -INFINITE_SCORE ? value : (rm.average_score + 2 * value) / 3;

    // The first move is recorded even when it fails low, so the line has a scored candidate.
    if (move_count == 1 || value > alpha) {
        rm.score = rm.uci_score = value;
        rm.sel_depth = th.sel_depth;
        rm.score_lower_bound = rm.score_upper_bound = false;
        if (value >= beta) {
            rm.score_lower_bound = true;
            // The candidate order uses the raw score while the report stays at the window edge:
            // with beta 50, a value of 70 gives score 70 and uci_score 50.
            rm.uci_score = beta;
        } else if (value <= alpha) {
            rm.score_upper_bound = true;
            rm.uci_score = alpha;
        }
        rm.pv.resize(1);
        for (const Move* p = child_pv; *p; ++p) rm.pv.push_back(*p);
        if (move_count > 1 && !th.pv_idx) th.best_move_changes.fetch_add(1, std::memory_order_relaxed);
    } else {
        // Behind every move that was a best move: the next sort puts it there.
        rm.score = -INFINITE_SCORE;
    }
}

}  // namespace Tavrek::Search
