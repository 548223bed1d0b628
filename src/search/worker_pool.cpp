// The pool of search threads: resizing, the start of a search, the vote for
// the thread whose move is played, and the resets between searches and games.
#include "search/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "board/movegen.h"
#include "platform/fatal.h"
#include "search/hooks.h"
#include "search/search_control.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/voting.h"

namespace Tavrek {

WorkerPool worker_pool;
int32_t reduction_table[256];

WorkerPool::~WorkerPool() {
    // The threads are normally gone after resize(0) at the end of main; a
    // pool destroyed with threads still parked joins them here.
    delete_threads();
}

void WorkerPool::delete_threads() {
    while (!threads.empty()) {
        delete threads.back();
        threads.pop_back();
    }
}

void WorkerPool::resize(size_t n, size_t hash_mb) {
    if (!threads.empty()) {
        main()->wait_until_idle();
        delete_threads();
    }
    if (n == 0) return;

    const bool bind_numa = n > 8;
    try {
        threads.reserve(n);
        while (threads.size() < n) {
            const size_t idx = threads.size();
            Thread* t = idx == 0 ? new MainThread(idx, bind_numa) : new Thread(idx, bind_numa);
            t->root_moves.clear();
            t->eval_ctx.rating_bonus[WHITE] = t->eval_ctx.rating_bonus[BLACK] = 0;
            threads.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        fatal_exit("Failed to allocate memory for search thread " + std::to_string(threads.size()) + ".");
    }

    clear_search_histories();
    transposition_table.resize(hash_mb, n);
    build_reduction_table(n);
}

uint64_t WorkerPool::nodes_searched() const {
    uint64_t sum = 0;
    for (const Thread* t : threads) sum += t->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t WorkerPool::tb_hits() const {
    uint64_t sum = 0;
    for (const Thread* t : threads) sum += t->tb_hits.load(std::memory_order_relaxed);
    return sum;
}

void build_reduction_table(size_t thread_count) {
    const double scale = 20.37 + 0.5 * std::log(double(thread_count));
    reduction_table[0] = 0;
    for (int i = 1; i < 256; ++i) reduction_table[i] = int32_t(scale * std::log(double(i)));
}

void clear_search_histories() {
    if (worker_pool.empty()) return;
    for (Thread* t : worker_pool) t->history.clear();
    MainThread* m = worker_pool.main();
    m->calls_count = 0;
    m->best_previous_score = INFINITE_SCORE;
    m->best_previous_average_score = INFINITE_SCORE;
    m->previous_time_reduction = 1.0;
}

void new_game_reset(const std::string& syzygy_path) {
    if (!worker_pool.empty()) worker_pool.main()->wait_until_idle();
    time_manager.available_nodes = 0;
    transposition_table.clear(worker_pool.size());
    clear_search_histories();
    SearchHooks::reload_tablebases(syzygy_path);
    SearchHooks::save_pending_experience();
    SearchHooks::resume_learning();
}

void WorkerPool::start_search(Position& pos, std::unique_ptr<StateList>& states, const SearchLimits& limits,
                              const SearchSettings& settings, bool ponder_mode) {
    MainThread* mt = main();
    mt->wait_until_idle();

    stop.exchange(false);
    stop_requested.exchange(false);
    mt->stop_on_ponderhit = false;
    increase_depth.exchange(true);
    mt->ponder.exchange(ponder_mode);

    search_limits = limits;
    search_settings = settings;
    // The clock becomes nodes here, on the command thread, so that the limits
    // are never written while a search thread or the command loop reads them.
    time_manager.apply_nodestime(search_limits, settings, pos.side_to_move());
    // Written here, once, rather than by every thread as it starts.
    tactical_mode = settings.multi_pv == 1 ? settings.tactical : 0;
    variety_mode = settings.variety;

    RootCandidates root;
    const MoveList legal(pos);
    for (const ScoredMove& sm : legal)
        if (limits.searchmoves.empty() || std::find(limits.searchmoves.begin(), limits.searchmoves.end(),
                                                    sm.move) != limits.searchmoves.end())
            root.emplace_back(sm.move);
    // "searchmoves" naming no legal move restricts nothing: an empty list
    // would answer "(none)" in a position that has moves.
    if (root.empty())
        for (const ScoredMove& sm : legal) root.emplace_back(sm.move);

    root_ranked_by_tablebases = !root.empty() && SearchHooks::rank_root_moves(pos, root, settings);

    if (states) setup_states = std::move(states);

    const std::string fen = pos.to_fen();
    for (Thread* th : threads) {
        th->nodes.exchange(0);
        th->tb_hits.exchange(0);
        th->best_move_changes.exchange(0);
        th->nmp_min_ply = 0;
        th->root_depth = 0;
        th->completed_depth = 0;
        th->root_moves = root;
        th->root_pos.set_from_fen(fen, pos.is_chess960(), &th->root_state, th);
        // The position's own record keeps the history keys, the fifty-move
        // counter and the repetition data that the FEN cannot carry; its
        // chain lives in setup_states (or the list the loop still owns).
        th->root_state = *pos.state();
        th->eval_ctx.root_material_balance = th->root_pos.material_balance();
    }

    mt->begin_search();
}

Thread* WorkerPool::pick_best_thread() const {
    std::vector<VoteEntry> entries;
    entries.reserve(threads.size());
    for (const Thread* th : threads) {
        const RootCandidate& rm = th->root_moves[0];
        entries.push_back({rm.pv[0], rm.score, th->completed_depth, rm.pv.size()});
    }
    return threads[choose_best_thread(entries.data(), entries.size())];
}

}  // namespace Tavrek
