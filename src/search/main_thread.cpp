// The main search thread: one run per "go", from the time plan to "bestmove".
#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "nnue/network.h"
#include "platform/output_lock.h"
#include "search/control_hooks.h"
#include "search/limits.h"
#include "search/pv_info.h"
#include "search/search_control.h"
#include "search/skill.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/uci_text.h"
#include "search/voting.h"
#include "search/worker_pool.h"

namespace Tavrek {

namespace {

// The ponder move, when the line offers one that is legal after the best move.
Move ponder_move(Position& pos, RootCandidate& rm) {
    if (rm.pv.size() < 2 && !rm.ponder_from_table(pos)) return MOVE_NONE;
    PositionState st;
    pos.make_move(rm.pv[0], st, pos.gives_check(rm.pv[0]));
    const bool legal = MoveList(pos).contains(rm.pv[1]);
    pos.unmake_move(rm.pv[0]);
    return legal ? rm.pv[1] : MOVE_NONE;
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

}  // namespace

void MainThread::poll_limits() {
    // A small node limit is checked more often; the 64-bit quotient is
    // clamped before it narrows.
    calls_count = search_limits.nodes ? int32_t(std::min<int64_t>(search_limits.nodes / 1024, 512)) : 512;

    // A pondering search ends only on the GUI's word.
    if (ponder) return;

    // The move played must have been searched: a clock spent before the
    // search began, or a limit met within its first nodes, would otherwise
    // play the first move generated. Until this thread's first iteration is
    // complete only "stop" and "quit" end the search; after it the limits
    // are polled as ever, at the next count of nodes.
    if (completed_depth == 0) return;

    // "go infinite" thinks on past its clock, which only the GUI's "stop"
    // ends, but its "movetime" and "nodes" end the thinking as they do
    // without it; its "bestmove" still waits for the "stop".
    const int64_t elapsed = search_elapsed();
    const bool time_managed = search_limits.use_time_management() && !search_limits.infinite;
    if ((time_managed && (elapsed > time_manager.maximum_time || stop_on_ponderhit)) ||
        (search_limits.movetime && elapsed >= search_limits.movetime) ||
        (search_limits.nodes && int64_t(worker_pool.nodes_searched()) >= search_limits.nodes))
        worker_pool.stop.exchange(true);
}

void MainThread::search() {
    const Color us = root_pos.side_to_move();
    const int ply = root_pos.game_ply();

    // "go perft" counts and prints no "bestmove".
    if (search_limits.perft) {
        const uint64_t n = perft_root(root_pos, search_limits.perft);
        // The count is the search's node total: "bench" with the perft limit
        // adds it up, not the root moves that counting made on the way.
        nodes.store(n, std::memory_order_relaxed);
        SyncOutput out;
        out.stream() << "\nNodes searched: " << n << "\n" << std::endl;
        return;
    }

    // The experience store is read by the book and the node searches.
    ControlHooks::wait_for_experience_load();

    // The time plan, a new table generation, and the network the search needs.
    time_manager.plan(search_limits, search_settings, us, ply);
    transposition_table.new_search();
    Eval::NNUE::verify_network(search_settings.eval_file);

    bool played_without_search = false;
    if (root_moves.empty()) {
        // Checkmate or stalemate: nothing to search, "bestmove (none)".
        root_moves.emplace_back(MOVE_NONE);
        SyncOutput out;
        out.stream() << "info depth 0 score "
                     << UCI::format_score(root_pos.checkers() ? -MATE_SCORE : VALUE_DRAW) << std::endl;
        played_without_search = true;
    } else {
        // Book and experience moves; the first source that offers a move
        // decides, and a move that is not a root move is dropped.
        Move book_move = MOVE_NONE;
        const SearchSettings& s = search_settings;
        if (!search_limits.infinite && !search_limits.mate) {
            if (s.book1 && ply / 2 < s.book1_depth)
                book_move = ControlHooks::probe_book(1, root_pos, s.book1_best);
            if (!book_move && s.book2 && ply / 2 < s.book2_depth)
                book_move = ControlHooks::probe_book(2, root_pos, s.book2_best);
            if (!book_move && s.experience_book && ply / 2 < s.experience_book_max_moves &&
                ControlHooks::experience_enabled())
                book_move = pick_experience_book_move(root_pos);
        }
        if (book_move != MOVE_NONE &&
            std::find(root_moves.begin(), root_moves.end(), book_move) != root_moves.end()) {
            for (Thread* th : worker_pool) {
                auto it = std::find(th->root_moves.begin(), th->root_moves.end(), book_move);
                std::swap(th->root_moves[0], *it);
            }
            played_without_search = true;
        } else {
            // The workers search beside this thread.
            for (Thread* th : worker_pool)
                if (th != this) th->begin_search();
            Thread::search();
        }
    }

    // "bestmove" of a ponder or infinite search waits for the GUI, even when
    // a limit has already ended the thinking.
    while (!worker_pool.stop_requested && (ponder || search_limits.infinite)) std::this_thread::yield();

    // Every worker must be idle before its result is read.
    worker_pool.stop.exchange(true);
    for (Thread* th : worker_pool)
        if (th != this) th->wait_until_idle();

    // With "nodestime" the game has a node budget: what was spent is taken off.
    if (search_limits.npmsec)
        time_manager.available_nodes = saturating_add(
            time_manager.available_nodes, search_limits.inc[us] - int64_t(worker_pool.nodes_searched()));

    // Voting decides which thread's move is played, when the threads may differ.
    const SkillLevel skill = SkillLevel::from_settings(search_settings);
    Thread* best = this;
    if (search_settings.multi_pv == 1 && !search_limits.depth && !skill.enabled() &&
        root_moves[0].pv[0] != MOVE_NONE)
        best = worker_pool.pick_best_thread();

    // What a real search found is learned, unless it was weakened or is a variant.
    if (!played_without_search && !ControlHooks::learning_paused() && !best->root_pos.is_chess960() &&
        !search_settings.experience_readonly && !search_settings.limit_strength && best->completed_depth > 3)
        record_experience(*best);

    // The next search's time plan starts from this result.
    best_previous_score = best->root_moves[0].score;
    best_previous_average_score = best->root_moves[0].average_score;

    // The interface must see the line of the move that is played.
    if (best != this) print_pv_info(best->root_pos, best->completed_depth);

    RootCandidate& rm = best->root_moves[0];
    const Move reply = rm.pv[0] != MOVE_NONE ? ponder_move(root_pos, rm) : MOVE_NONE;
    SyncOutput out;
    out.stream() << "bestmove " << UCI::format_move(rm.pv[0], root_pos.is_chess960());
    if (reply != MOVE_NONE) out.stream() << " ponder " << UCI::format_move(reply, root_pos.is_chess960());
    out.stream() << std::endl;
}

}  // namespace Tavrek
