// Draw and repetition tests and the cuckoo tables behind the upcoming-repetition
// test.
#include <algorithm>
#include <iterator>
#include <utility>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/zobrist.h"

namespace Tavrek {

Key cuckoo_keys[CUCKOO_SIZE];
Move cuckoo_moves[CUCKOO_SIZE];

int init_cuckoo_tables() {
    std::fill(std::begin(cuckoo_keys), std::end(cuckoo_keys), 0);
    std::fill(std::begin(cuckoo_moves), std::end(cuckoo_moves), 0);
    int stored = 0;
    for (Color c : {WHITE, BLACK})
        for (PieceType pt : {KNIGHT, BISHOP, ROOK, QUEEN, KING}) {
            const Piece pc = make_piece(c, pt);
            for (Square s1 = 0; s1 < 64; ++s1)
                for (Square s2 = s1 + 1; s2 < 64; ++s2) {
                    if (!(empty_board_attacks[pt][s1] & square_bb(s2))) continue;
                    Move move = make_move(s1, s2);
                    Key key = zobrist_piece_square[pc][s1] ^ zobrist_piece_square[pc][s2] ^ zobrist_side;
                    int i = cuckoo_h1(key);
                    while (true) {
                        std::swap(cuckoo_keys[i], key);
                        std::swap(cuckoo_moves[i], move);
                        if (move == 0) break;
                        i = i == cuckoo_h1(key) ? cuckoo_h2(key) : cuckoo_h1(key);
                    }
                    ++stored;
                }
        }
    return stored;
}

bool Position::is_draw(int ply) const {
    if (st_->rule50 > 99 && (!checkers() || !MoveList(*this).empty())) return true;
    // A negative distance (third occurrence) always counts; a first
    // repetition only when the earlier position lies after the search root.
    return st_->repetition && st_->repetition < ply;
}

bool Position::has_repetition_in_history() const {
    const int end = std::min(st_->rule50, st_->plies_from_null);
    const PositionState* stp = st_;
    for (int n = end - 3; n > 0 && stp; --n, stp = stp->previous)
        if (stp->repetition) return true;
    return false;
}

bool Position::has_upcoming_repetition(int ply) const {
    const int end = std::min(st_->rule50, st_->plies_from_null);
    if (end < 3) return false;

    const Key original = st_->key;
    const PositionState* stp = st_->previous;
    for (int i = 3; i <= end; i += 2) {
        stp = stp->previous->previous;
        const Key diff = original ^ stp->key;
        int slot = cuckoo_h1(diff);
        if (cuckoo_keys[slot] != diff) {
            slot = cuckoo_h2(diff);
            if (cuckoo_keys[slot] != diff) continue;
        }
        const Move move = cuckoo_moves[slot];
        const Square s1 = move_from(move), s2 = move_to(move);
        if ((between_squares[s1][s2] ^ square_bb(s2)) & pieces()) continue;
        if (ply > i) return true;
        // At or before the root the move must lead back to an earlier
        // position that itself repeated, and be a move of the side to move.
        const Piece pc = board_[empty(s1) ? s2 : s1];
        if (color_of(pc) == side_to_move_ && stp->repetition) return true;
    }
    return false;
}

bool Position::draw_after_move(Move m) {
    PositionState st;
    make_move(m, st, gives_check(m));
    const bool draw = is_draw(game_ply_);
    unmake_move(m);
    return draw;
}

}  // namespace Tavrek
