// The staged move picker of a node: lazily generated classes, scored from the
// position and the thread's history tables, handed out best first.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "search/history.h"

namespace Tavrek {

// A capture (en passant included, castling excluded) or a queen promotion:
// the moves the capture stages generate and capture_history scores.
inline bool is_capture_stage(const Position& pos, Move m) {
    if (move_kind(m) == CASTLING) return false;
    if (move_kind(m) == EN_PASSANT || !pos.empty(move_to(m))) return true;
    return move_kind(m) == PROMOTION && promotion_type(m) == QUEEN;
}

class MoveSelector {
public:
    // Main search. cont[i] is the sub-table of the frame i + 1 plies back
    // (cont[4], five plies back, is never read).
    MoveSelector(const Position& pos, Move tt_move, int depth, const HistoryTables& h,
                 const PieceSquareHistory* const cont[6], Move counter_move, const Move killers[2]);
    // Quiescence: only cont[0] and cont[1] are read; recapture_square is the
    // previous move's destination (SQ_NONE after a null move or none).
    MoveSelector(const Position& pos, Move tt_move, int depth, const HistoryTables& h,
                 const PieceSquareHistory* const cont[6], Square recapture_square);
    // Probcut: captures whose static exchange is at least threshold.
    MoveSelector(const Position& pos, Move tt_move, Value threshold, const HistoryTables& h);

    MoveSelector(const MoveSelector&) = delete;
    MoveSelector& operator=(const MoveSelector&) = delete;

    // The next pseudo-legal move, 0 when none is left. skip_quiets may change
    // from call to call.
    Move next_move(bool skip_quiets = false);

    int stage() const { return stage_; }

private:
    enum Kind { CAPTURES, QUIETS, EVASIONS };
    template <Kind K>
    void score();
    void partial_insertion_sort(ScoredMove* begin, ScoredMove* end, int limit);
    Move select_best();

    const Position& pos_;
    const HistoryTables& history_;
    const PieceSquareHistory* const* continuation_;
    Move tt_move_;
    ScoredMove refutations_[3];
    ScoredMove *cur_, *end_moves_, *end_bad_captures_;
    int stage_;
    Square recapture_square_ = SQ_NONE;
    Value threshold_ = 0;
    int depth_ = 0;
    ScoredMove moves_[MAX_MOVES];
};

}  // namespace Tavrek
