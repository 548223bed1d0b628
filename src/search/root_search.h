// What the root node does besides a PV node: it searches only the root moves
// of the current MultiPV line group, writes its results into the thread's
// root candidates, and on the MainThread reports the move being searched.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "search/thread.h"

namespace Tavrek::Search {

// m is one of root_moves[pv_idx .. pv_last).
bool root_line_has(const Thread& th, Move m);

// After three seconds: "info depth <d> currmove <m> currmovenumber <n>".
void report_current_move(const Thread& th, const Position& pos, int depth, Move m, int move_count);

// Score, bounds, average and line of the candidate of m after its search;
// alpha and beta are the window the move was searched with.
void update_root_candidate(Thread& th, Move m, Value value, Value alpha, Value beta, int move_count,
                           const Move* child_pv);

}  // namespace Tavrek::Search
