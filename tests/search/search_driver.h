// A fixed-depth search of one thread, driven from a test: the pool's first
// thread (parked) lends its records, the test thread runs the iterations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "search/search.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/worker_pool.h"

namespace Tavrek::Testing {

struct FixedDepthResult {
    Move best = MOVE_NONE;
    Value score = -INFINITE_SCORE;
    uint64_t nodes = 0;
    std::vector<Move> pv;
};

// Iterations 1..depth with a full window over every root move, run on the
// calling thread with the records of th (a parked pool thread). The caller
// sets time_manager.start_time (the root's "currmove" lines read it).
inline FixedDepthResult search_fixed_depth(Thread& th, const std::string& fen, int depth) {
    th.root_pos.set_from_fen(fen, false, &th.root_state, &th);
    th.root_moves.clear();
    ScoredMove list[MAX_MOVES];
    for (ScoredMove* m = list; m < generate_legal(th.root_pos, list); ++m)
        th.root_moves.emplace_back(m->move);
    th.nodes = 0;
    th.tb_hits = 0;
    th.best_move_changes = 0;
    th.nmp_min_ply = th.root_depth = th.completed_depth = 0;
    th.eval_ctx.best_value = -INFINITE_SCORE;

    auto stack = std::make_unique<SearchStack>();
    SearchFrame* root = stack->init(th.history);
    for (int d = 1; d <= depth; ++d) {
        th.root_depth = d;
        for (RootCandidate& rc : th.root_moves) rc.previous_score = rc.score;
        th.pv_idx = 0;
        th.pv_last = th.root_moves.size();
        th.sel_depth = 0;
        const Value v = Search::alpha_beta_root(th.root_pos, root, -INFINITE_SCORE, INFINITE_SCORE, d);
        sort_candidates(th.root_moves, 0, th.root_moves.size());
        th.completed_depth = d;
        th.eval_ctx.best_value = v;
    }
    FixedDepthResult r;
    r.best = th.root_moves[0].pv[0];
    r.score = th.root_moves[0].score;
    r.nodes = th.nodes;
    r.pv = th.root_moves[0].pv;
    return r;
}

// The same with the pool's first thread; no search may be running.
inline FixedDepthResult search_fixed_depth(const std::string& fen, int depth) {
    worker_pool.stop = false;
    time_manager.start_time = monotonic_ms();  // no "currmove" lines in a short search
    return search_fixed_depth(*worker_pool[0], fen, depth);
}

// The state between games: empty table, start values in every history.
inline void fresh_game() {
    transposition_table.clear(worker_pool.size());
    clear_search_histories();
}

}  // namespace Tavrek::Testing
