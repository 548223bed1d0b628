// The alpha-beta node searches and the quiescence search. Each takes the
// searching thread's root position (its owner is the Thread), a frame of the
// thread's SearchStack, the window and the remaining depth in plies.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "search/search_frame.h"

namespace Tavrek::Search {

// The root of one MultiPV line: searches root_moves[pv_idx .. pv_last) of the
// thread and writes their results into those candidates.
Value alpha_beta_root(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth);

// Nodes on a principal variation; fr->pv is the buffer the parent gave.
Value alpha_beta_pv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth);

// Null-window (and verification) nodes; cut_node: expected to fail high.
Value alpha_beta_scout(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth, bool cut_node);

// Quiescence below the horizon: depth 0 is the first quiescence ply.
Value quiescence_pv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth);
Value quiescence_nonpv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth);
inline Value quiescence_pv_d0(Position& pos, SearchFrame* fr, Value alpha, Value beta) {
    return quiescence_pv(pos, fr, alpha, beta, 0);
}
inline Value quiescence_nonpv_d0(Position& pos, SearchFrame* fr, Value alpha, Value beta) {
    return quiescence_nonpv(pos, fr, alpha, beta, 0);
}

}  // namespace Tavrek::Search
