// Quiet checks, once per colour.
#include "search/quiet_checks.h"

namespace Tavrek {

namespace {

template <Color C>
constexpr Bitboard shift_up(Bitboard b) {
    return C == WHITE ? b << 8 : b >> 8;
}

template <Color C>
constexpr int up_delta() {
    return C == WHITE ? 8 : -8;
}

inline ScoredMove* add(ScoredMove* list, Move m) {
    list->move = m;
    return list + 1;
}

// Targets must all come from the same shift, since the origin is recovered by subtracting Delta: a
// White double push to square 28 with Delta 16 starts on 12.
template <Color C, int Delta>
ScoredMove* add_from_shifted(ScoredMove* list, Bitboard targets) {
    while (targets) {
        const Square to = pop_lsb(targets);
        list = add(list, make_move(to - Delta, to));
    }
    return list;
}

// The moves are not tested for legality here; quiescence drops illegal ones with is_legal before
// making them.
template <Color C>
ScoredMove* quiet_checks(const Position& pos, ScoredMove* list) {
    constexpr Color Them = C == WHITE ? BLACK : WHITE;
    constexpr int Up = up_delta<C>();
    const PositionState* st = pos.state();
    const Bitboard empty = ~pos.pieces();
    const Square their_king = pos.king_square(Them);
    const Bitboard discoverers = pos.blockers_for_king(Them) & pos.pieces(C);

    // Pawn pushes onto a checking square, or of a blocker that leaves the line
    // to the king by moving off that king's file.
    const Bitboard pawns = pos.pieces(C, PAWN) & ~relative_rank_bb(C, 6);
    const Bitboard king_file = FILE_A_BB << file_of(their_king);
    const Bitboard pawn_dc = pawns & discoverers & ~king_file;
    const Bitboard single = shift_up<C>(pawns) & empty;
    // Ranks count from 0, so index 2 is where a pawn lands after one step from its start rank.
    // Building on single requires both squares to be empty.
    const Bitboard dbl = shift_up<C>(single & relative_rank_bb(C, 2)) & empty;
    const Bitboard check_sq = st->check_squares[PAWN];
    list = add_from_shifted<C, Up>(list, single & (check_sq | shift_up<C>(pawn_dc)));
    list = add_from_shifted<C, 2 * Up>(list, dbl & (check_sq | shift_up<C>(shift_up<C>(pawn_dc))));

    auto piece_checks = [&]<PieceType Pt>() {
        Bitboard pieces = pos.pieces(C, Pt);
        while (pieces) {
            const Square from = pop_lsb(pieces);
            Bitboard target = empty & st->check_squares[Pt];
            // A knight, bishop or rook that shields the king from a slider behind it leaves that
            // line with any move, so every empty square it reaches counts. A queen in that place
            // would already be attacking the king.
            if (Pt != QUEEN && (discoverers & square_bb(from))) target = empty;
            Bitboard to_set = piece_attacks<Pt>(from, pos.pieces()) & target;
            while (to_set) list = add(list, make_move(from, pop_lsb(to_set)));
        }
    };
    piece_checks.template operator()<KNIGHT>();
    piece_checks.template operator()<BISHOP>();
    piece_checks.template operator()<ROOK>();
    piece_checks.template operator()<QUEEN>();

    const Square ksq = pos.king_square(C);
    if (discoverers & square_bb(ksq)) {
        // A king cannot give check itself, so its move counts only when it ends off every queen
        // line through the enemy king, whatever stands on those lines.
        Bitboard to_set = empty_board_attacks[KING][ksq] & empty & ~empty_board_attacks[QUEEN][their_king];
        while (to_set) list = add(list, make_move(ksq, pop_lsb(to_set)));
    }
    return list;
}

}  // namespace

ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* list) {
    return pos.side_to_move() == WHITE ? quiet_checks<WHITE>(pos, list) : quiet_checks<BLACK>(pos, list);
}

}  // namespace Tavrek
