// The move classes of the staged picker: captures (with queen-promoting
// pushes), quiet moves and quiet checks, in the board's fixed group order.
// Captures and quiets together hold exactly generate_non_evasions' moves.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace Tavrek {

// Each writes the move half of the entries from `list` on and returns the new end.
ScoredMove* generate_capture_stage(const Position& pos, ScoredMove* list);
ScoredMove* generate_quiet_stage(const Position& pos, ScoredMove* list);
ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* list);

// Pawn geometry by shifts, for whole sets of pawns.
constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BB = FILE_A_BB << 7;
constexpr Bitboard RANK_1_BB = 0xFFULL;

template <Color C>
constexpr Bitboard pawn_attack_set(Bitboard pawns) {
    return C == WHITE ? ((pawns << 9) & ~FILE_A_BB) | ((pawns << 7) & ~FILE_H_BB)
                      : ((pawns >> 7) & ~FILE_A_BB) | ((pawns >> 9) & ~FILE_H_BB);
}

}  // namespace Tavrek
