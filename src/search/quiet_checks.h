// The quiet checks of the picker's first quiescence ply, in the board's fixed
// group order; captures and quiet moves come from the board's generators.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"
#include "board/types.h"

namespace Tavrek {

// Non-capturing, non-promoting moves that give check directly, or that may
// uncover a check: pawn pushes, knight, bishop, rook and queen moves, and
// king moves off the enemy king's lines. No castling. Writes the move half of
// the entries from `list` on and returns the new end.
ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* list);

// Squares attacked by a set of pawns of colour C.
template <Color C>
constexpr Bitboard pawn_attack_set(Bitboard pawns) {
    return C == WHITE ? ((pawns << 9) & ~FILE_A_BB) | ((pawns << 7) & ~FILE_H_BB)
                      : ((pawns >> 7) & ~FILE_A_BB) | ((pawns >> 9) & ~FILE_H_BB);
}

}  // namespace Tavrek
