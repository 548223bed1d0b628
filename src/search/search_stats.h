// What the node searches share: the thread's draw value and static value,
// principal-variation copying, and the update rules of the history tables.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "nnue/evaluate.h"
#include "search/movepick.h"
#include "search/search_frame.h"
#include "search/thread.h"

namespace Tavrek::Search {

// -1 or +1 from the node counter: a tiny, varying draw score keeps threads
// from settling on the same repetition.
inline Value draw_value(const Thread& th) { return Value(th.nodes.load(std::memory_order_relaxed) & 2) - 1; }

inline Value static_value(const Thread& th, const Position& pos) {
    return Eval::evaluate_position(pos, th.eval_ctx);
}

inline Square previous_square(const SearchFrame* fr) {
    const Move prev = (fr - 1)->current_move;
    return prev != MOVE_NONE && prev != MOVE_NULL ? move_to(prev) : SQ_NONE;
}

// A capture for the history rules: en passant included, castling (the king
// "captures" its own rook) excluded; promotions are not captures here.
inline bool is_plain_capture(const Position& pos, Move m) {
    return move_kind(m) != CASTLING && (move_kind(m) == EN_PASSANT || !pos.empty(move_to(m)));
}

// dst := m followed by the 0-terminated child line, then 0.
inline void update_pv(Move* dst, Move m, const Move* child) {
    *dst++ = m;
    if (child)
        while (*child) *dst++ = *child++;
    *dst = MOVE_NONE;
}

// The sub-tables of the moves 1, 2, 3, 4 and 6 plies back (3, 4 and 6 only
// when not in check) receive the bonus for (pc, sq); 3 plies back a quarter.
void update_continuation_stats(SearchFrame* fr, Piece pc, Square sq, int bonus);

// Killer, main and continuation histories and the counter move of a quiet
// move that proved good at this node.
void reward_quiet_move(Thread& th, const Position& pos, SearchFrame* fr, Move m, int bonus);

struct SearchedMoves {
    Move quiets[SEARCHED_MOVES_KEPT];
    Move captures[SEARCHED_MOVES_KEPT];
    int quiet_count = 0;
    int capture_count = 0;
};

// The statistics of a node that found a best move.
void update_node_stats(Thread& th, const Position& pos, SearchFrame* fr, Move best_move, Value best_value,
                       Value beta, Square prev_sq, const SearchedMoves& searched, int depth);

// Quiescence, one routine per kind; depth <= 0.
template <bool PvNode>
Value quiescence(Thread& th, Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth);

}  // namespace Tavrek::Search
