// Move generation in the fixed order that perft output, move parsing, the root
// move list and the move picker rely on. Generators write only the move half
// of each entry, in order, and return the new end of the list; a list holds at
// most MAX_MOVES entries.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace Tavrek {

// Every pseudo-legal move when the side to move is not in check.
ScoredMove* generate_non_evasions(const Position& pos, ScoredMove* list);
// Pseudo-legal answers to a check (the side to move must be in check).
ScoredMove* generate_evasions(const Position& pos, ScoredMove* list);
// The moves of the side's queens to the squares of target.
ScoredMove* generate_queen_moves(const Position& pos, ScoredMove* list, Bitboard target);
// The two halves of generate_non_evasions that the move picker asks for
// separately: captures (with queen promotions) and quiet moves (with the
// under-promotions that do not capture).
ScoredMove* generate_captures(const Position& pos, ScoredMove* list);
ScoredMove* generate_quiets(const Position& pos, ScoredMove* list);
// The legal moves; illegal ones are removed by moving the last move into their slot.
ScoredMove* generate_legal(const Position& pos, ScoredMove* list);

// The legal moves of a position.
class MoveList {
public:
    explicit MoveList(const Position& pos) : last_(generate_legal(pos, moves_)) {}
    const ScoredMove* begin() const { return moves_; }
    const ScoredMove* end() const { return last_; }
    size_t size() const { return size_t(last_ - moves_); }
    bool empty() const { return last_ == moves_; }
    bool contains(Move m) const {
        for (const ScoredMove* it = moves_; it != last_; ++it)
            if (it->move == m) return true;
        return false;
    }

private:
    ScoredMove moves_[MAX_MOVES];
    ScoredMove* last_;
};

}  // namespace Tavrek
