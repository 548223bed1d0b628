// The static exchange test: whether the exchange a move starts on its
// destination gains at least a threshold, with x-rays and pins counted.
#include "board/bitboard.h"
#include "board/position.h"

namespace Tavrek {

bool Position::see_at_least(Move m, Value threshold) const {
    if (move_kind(m) != NORMAL) return threshold <= 0;

    const Square from = move_from(m), to = move_to(m);
    int swap = piece_value[type_of(board_[to])] - threshold;
    if (swap < 0) return false;
    swap = piece_value[type_of(board_[from])] - swap;
    if (swap <= 0) return true;

    Bitboard occupied = pieces() ^ square_bb(from) ^ square_bb(to);
    Color side = side_to_move_;
    Bitboard attackers = attackers_of(to, occupied);
    int result = 1;

    while (true) {
        side = opponent(side);
        attackers &= occupied;
        Bitboard side_attackers = attackers & pieces(side);
        if (!side_attackers) break;
        // Pinned pieces may not join while their pinner is still on the board.
        if (pinners(opponent(side)) & occupied) {
            side_attackers &= ~blockers_for_king(side);
            if (!side_attackers) break;
        }
        result ^= 1;

        Bitboard b;
        if ((b = side_attackers & pieces(PAWN))) {
            if ((swap = piece_value[PAWN] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= piece_attacks<BISHOP>(to, occupied) & pieces(BISHOP, QUEEN);
        } else if ((b = side_attackers & pieces(KNIGHT))) {
            if ((swap = piece_value[KNIGHT] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
        } else if ((b = side_attackers & pieces(BISHOP))) {
            if ((swap = piece_value[BISHOP] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= piece_attacks<BISHOP>(to, occupied) & pieces(BISHOP, QUEEN);
        } else if ((b = side_attackers & pieces(ROOK))) {
            if ((swap = piece_value[ROOK] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= piece_attacks<ROOK>(to, occupied) & pieces(ROOK, QUEEN);
        } else if ((b = side_attackers & pieces(QUEEN))) {
            if ((swap = piece_value[QUEEN] - swap) < result) break;
            occupied ^= square_bb(lsb(b));
            attackers |= (piece_attacks<BISHOP>(to, occupied) & pieces(BISHOP, QUEEN)) |
                         (piece_attacks<ROOK>(to, occupied) & pieces(ROOK, QUEEN));
        } else
            // Only the king is left: it may capture only if nothing recaptures.
            return (attackers & ~pieces(side)) ? !result : result;
    }
    return result;
}

}  // namespace Tavrek
