// Quiescence search: captures (and every evasion in check) below the horizon,
// so that a static value is trusted only in quiet positions.
#include <algorithm>

#include "search/hooks.h"
#include "search/search.h"
#include "search/search_params.h"
#include "search/search_stats.h"
#include "search/tt.h"

namespace Tavrek::Search {

template <bool PvNode>
Value quiescence(Thread& th, Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth) {
    const int ply = fr->ply;

    // A repetition within reach is at least a draw.
    if (alpha < 0 && pos.has_upcoming_repetition(ply)) {
        alpha = draw_value(th);
        if (alpha >= beta) return alpha;
    }

    // The child's line buffer.
    Move pv[PvNode ? MAX_SEARCH_PLY + 1 : 1];
    if constexpr (PvNode) {
        (fr + 1)->pv = pv;
        fr->pv[0] = MOVE_NONE;
    }

    // Draws and the ply limit; the stop flag is left to the node searches.
    fr->in_check = pos.checkers() != 0;
    if (ply <= MAX_SEARCH_PLY - 1 && pos.is_draw(ply)) return VALUE_DRAW;
    if (ply > MAX_SEARCH_PLY - 1) return fr->in_check ? VALUE_DRAW : static_value(th, pos);

    // Table probe; stored depths 0 and -1 mark quiescence results.
    const int qdepth = fr->in_check || depth >= 0 ? 0 : -1;
    const Key key = pos.rule50_adjusted_key();
    auto [slot, found] = transposition_table.probe(key);
    fr->tt_hit = found;
    const Value tt_value = found ? value_from_table(slot->value(), ply, pos.rule50()) : NO_SCORE;
    const Move tt_move = found ? slot->move() : MOVE_NONE;
    const bool pv_flag = found && slot->is_pv();

    // A stored bound at quiescence depth or deeper settles a non-PV node.
    if (!PvNode && found && slot->depth() >= qdepth && tt_value != NO_SCORE &&
        (slot->bound() & (tt_value >= beta ? BOUND_LOWER : BOUND_UPPER)))
        return tt_value;

    // Standing pat: the side to move may decline every capture.
    Value best_value, futility_base;
    if (fr->in_check) {
        best_value = futility_base = -INFINITE_SCORE;
    } else {
        if (found) {
            const Value e = slot->eval();
            fr->static_eval = best_value = e == NO_SCORE ? static_value(th, pos) : e;
            if (tt_value != NO_SCORE && (slot->bound() & (tt_value > best_value ? BOUND_LOWER : BOUND_UPPER)))
                best_value = tt_value;
        } else {
            // After a null move the position differs from the parent's only
            // by the side to move.
            fr->static_eval = best_value =
                (fr - 1)->current_move == MOVE_NULL ? -(fr - 1)->static_eval : static_value(th, pos);
        }
        if (best_value >= beta) {
            if (!found)
                slot->store(key, value_to_table(best_value, ply), false, BOUND_LOWER, -6, MOVE_NONE,
                            fr->static_eval);
            return best_value;
        }
        alpha = std::max(alpha, best_value);
        futility_base = fr->static_eval + QS_FUTILITY_MARGIN;
    }

    // Moves: table move, captures (only recaptures from depth -5 on),
    // quiet checks at depth 0; all evasions in check.
    const Square prev_sq = previous_square(fr);
    const PieceSquareHistory* cont[6] = {
        (fr - 1)->continuation, (fr - 2)->continuation, nullptr, nullptr, nullptr, nullptr};
    MoveSelector picker(pos, tt_move, depth, th.history, cont, prev_sq);
    const Color us = pos.side_to_move();
    Move best_move = MOVE_NONE;
    int move_count = 0, quiet_check_evasions = 0;

    while (const Move m = picker.next_move()) {
        if (!pos.is_legal(m)) continue;
        const bool check = pos.gives_check(m);
        const bool capture = is_capture_stage(pos, m);
        const Piece moved = pos.moved_piece(m);
        const Square to = move_to(m);
        ++move_count;

        // Captures that cannot raise alpha, and hopeless evasions, are not searched.
        if (best_value >= -DECISIVE_LIMIT && pos.non_pawn_material(us)) {
            if (!check && to != prev_sq && futility_base >= -DECISIVE_LIMIT && move_kind(m) != PROMOTION) {
                if (move_count > QS_MOVES_BEFORE_FUTILITY) continue;
                const Value futility_value = futility_base + piece_value[type_of(pos.piece_on(to))];
                if (futility_value <= alpha) {
                    best_value = std::max(best_value, futility_value);
                    continue;
                }
                if (futility_base <= alpha && !pos.see_at_least(m, 1)) {
                    best_value = std::max(best_value, futility_base);
                    continue;
                }
                if (futility_base > alpha && !pos.see_at_least(m, QS_SEE_SCALE * (alpha - futility_base))) {
                    best_value = alpha;
                    continue;
                }
            }
            if (quiet_check_evasions > QS_MAX_QUIET_CHECK_EVASIONS) break;
            if (!capture && (*cont[0])[moved][to] < 0 && (*cont[1])[moved][to] < 0) continue;
            if (!pos.see_at_least(m, QS_SEE_THRESHOLD)) continue;
        }

        transposition_table.prefetch(pos.key_after_move(m));
        fr->current_move = m;
        fr->continuation = &th.history.continuation_history[fr->in_check][capture][moved][to];
        quiet_check_evasions += !capture && fr->in_check;
        PositionState st;
        pos.make_move(m, st, check);
        const Value value = -quiescence<PvNode>(th, pos, fr + 1, -beta, -alpha, depth - 1);
        pos.unmake_move(m);

        if (value > best_value) {
            best_value = value;
            if (value > alpha) {
                best_move = m;
                if constexpr (PvNode) update_pv(fr->pv, m, (fr + 1)->pv);
                if (value >= beta) break;
                alpha = value;
            }
        }
    }

    // In check with no evasion: mated.
    if (fr->in_check && best_value == -INFINITE_SCORE) return ply - MATE_SCORE;

    slot->store(key, value_to_table(best_value, ply), pv_flag, best_value >= beta ? BOUND_LOWER : BOUND_UPPER,
                qdepth, best_move, fr->static_eval);
    return best_value;
}

template Value quiescence<true>(Thread&, Position&, SearchFrame*, Value, Value, int);
template Value quiescence<false>(Thread&, Position&, SearchFrame*, Value, Value, int);

Value quiescence_pv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth) {
    return quiescence<true>(*static_cast<Thread*>(pos.owner()), pos, fr, alpha, beta, depth);
}

Value quiescence_nonpv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth) {
    return quiescence<false>(*static_cast<Thread*>(pos.owner()), pos, fr, alpha, beta, depth);
}

}  // namespace Tavrek::Search
