// Update rules of the history tables after a node.
#include "search/search_stats.h"

#include <algorithm>

namespace Tavrek::Search {

// Turns a node's outcome into changes of the history tables. update_node_stats sends a quiet best
// move through reward_quiet_move and lowers the quiets tried, or raises one capture entry; the
// captures tried are lowered on both paths. Moves must not be made on pos yet, since the moved and
// captured pieces are read from it. update_continuation_stats serves all these paths and reads
// earlier frames of the stack, so those must exist below fr.
void update_continuation_stats(SearchFrame* fr, Piece pc, Square sq, int bonus) {
    for (int i : {1, 2, 3, 4, 6}) {
        // In check only the two latest moves are related to the evasion.
        if (fr->in_check && i > 2) break;
        const SearchFrame* back = fr - i;
        // A null or missing move is skipped without ending the walk. At i == 3 a bonus of 100 adds
        // 25.
        if (back->current_move != MOVE_NONE && back->current_move != MOVE_NULL)
            update_continuation_entry((*back->continuation)[pc][sq], i == 3 ? bonus / 4 : bonus);
    }
}

void reward_quiet_move(Thread& th, const Position& pos, SearchFrame* fr, Move m, int bonus) {
    // The test keeps the two slots distinct: {A, B} with m = B becomes {B, A}, while m = A changes
    // nothing.
    if (fr->killers[0] != m) {
        fr->killers[1] = fr->killers[0];
        fr->killers[0] = m;
    }
    update_main_history(th.history.main_history[pos.side_to_move()][from_to(m)], bonus);
    update_continuation_stats(fr, pos.moved_piece(m), move_to(m), bonus);
    const Square prev_sq = previous_square(fr);
    if (prev_sq != SQ_NONE) th.history.counter_moves[pos.piece_on(prev_sq)][prev_sq] = m;
}

void update_node_stats(Thread& th, const Position& pos, SearchFrame* fr, Move best_move, Value best_value,
                       Value beta, Square prev_sq, const SearchedMoves& searched, int depth) {
    HistoryTables& h = th.history;
    const Color us = pos.side_to_move();
    const int pk = pawn_index(pos);
    const int qb = history_bonus(depth + 1);
    const int qm = history_malus(depth + 1);
    const bool big = best_value > beta + BIG_CUTOFF_MARGIN;
    const Piece moved = pos.moved_piece(best_move);
    const Square to = move_to(best_move);

    if (!is_capture_stage(pos, best_move)) {
        // A clear cutoff earns the bonus of one more ply; the pawn history below gets that larger
        // bonus either way.
        reward_quiet_move(th, pos, fr, best_move, big ? qb : history_bonus(depth));
        update_pawn_history(h.pawn_history[pk][moved][to], qb);
        const int mm = big ? qm : history_malus(depth);
        for (int i = 0; i < searched.quiet_count; ++i) {
            const Move q = searched.quiets[i];
            const Piece qpc = pos.moved_piece(q);
            update_pawn_history(h.pawn_history[pk][qpc][move_to(q)], -mm);
            update_main_history(h.main_history[us][from_to(q)], -mm);
            update_continuation_stats(fr, qpc, move_to(q), -mm);
        }
    } else {
        update_capture_history(h.capture_history[moved][to][type_of(pos.piece_on(to))], qb);
    }

    // The previous move was refuted early: it was the first move searched
    // (after the table move) or the killer.
    const SearchFrame* prev = fr - 1;
    // With a table hit move_count must be 2, otherwise 1. Passing fr - 1 shifts the walk to frames
    // fr - 2 through fr - 7.
    if (prev_sq != SQ_NONE && !pos.captured_piece() &&
        (prev->move_count == 1 + int(prev->tt_hit) || prev->current_move == prev->killers[0]))
        update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq, -qm);

    for (int i = 0; i < searched.capture_count; ++i) {
        const Move c = searched.captures[i];
        update_capture_history(
            h.capture_history[pos.moved_piece(c)][move_to(c)][type_of(pos.piece_on(move_to(c)))], -qm);
    }
}

}  // namespace Tavrek::Search
