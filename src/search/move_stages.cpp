// Generation of the picker's move classes, once per colour.
#include "search/move_stages.h"

#include "board/bitboard.h"

namespace Tavrek {

namespace {

// Clears the bit it returns, so a loop over a set ends once the set is empty. The set must not be
// 0, because __builtin_ctzll is undefined there; callers test it first.
inline Square pop_lowest(Bitboard& b) {
    const Square s = Square(__builtin_ctzll(b));
    b &= b - 1;
    return s;
}

// Stepping 8 squares keeps the file, so unlike the capture shifts this needs no edge mask.
template <Color C>
constexpr Bitboard shift_up(Bitboard b) { return C == WHITE ? b << 8 : b >> 8; }

// r counts from 0 at C's own back rank: r = 6 shifts by 48 to rank 7 for white and by 8 to rank 2
// for black.
template <Color C>
constexpr Bitboard relative_rank_bb(int r) { return RANK_1_BB << (8 * (C == WHITE ? r : 7 - r)); }

// The two capture directions: +9/+7 for white, -9/-7 for black.
template <Color C, int Dir>
constexpr Bitboard pawn_capture_shift(Bitboard b) {
    // The masks drop pawns that wrap round the board edge: a white pawn on h4 (31) shifted by 9
    // would land on a6 (40), so file A is cleared.
    if constexpr (C == WHITE)
        return Dir == 1 ? (b << 9) & ~FILE_A_BB : (b << 7) & ~FILE_H_BB;
    else
        return Dir == 1 ? (b >> 9) & ~FILE_H_BB : (b >> 7) & ~FILE_A_BB;
}
// Must agree with pawn_capture_shift for the same Dir, since the origin square is recovered as
// target minus this delta.
template <Color C, int Dir>
constexpr int capture_delta() { return C == WHITE ? (Dir == 1 ? 9 : 7) : (Dir == 1 ? -9 : -7); }
template <Color C>
constexpr int up_delta() { return C == WHITE ? 8 : -8; }

// Leaves the score half of the entry as it was; a caller that orders by score has to fill it in
// afterwards.
inline ScoredMove* add(ScoredMove* list, Move m) {
    list->move = m;
    return list + 1;
}

template <Color C, int Delta>
ScoredMove* add_from_shifted(ScoredMove* list, Bitboard targets) {
    // The shift lost the origins, so each is rebuilt from its target: a white single push to e4
    // (28) with Delta 8 came from e3 (20).
    while (targets) {
        const Square to = pop_lowest(targets);
        list = add(list, make_move(to - Delta, to));
    }
    return list;
}

// The target set selects the class: enemy squares give captures, empty squares give quiets. King
// steps onto attacked squares are not filtered out, so the result is pseudo-legal.
template <PieceType Pt>
ScoredMove* add_piece_moves(const Position& pos, Color us, Bitboard target, ScoredMove* list) {
    Bitboard pieces = pos.pieces(us, Pt);
    while (pieces) {
        const Square from = pop_lowest(pieces);
        Bitboard to_set = piece_attacks(Pt, from, pos.pieces()) & target;
        while (to_set)
            list = add(list, make_move(from, pop_lowest(to_set)));
    }
    return list;
}

template <Color C>
ScoredMove* captures(const Position& pos, ScoredMove* list) {
    constexpr Color Them = C == WHITE ? BLACK : WHITE;
    constexpr int Up = up_delta<C>();
    const Bitboard enemies = pos.pieces(Them);
    const Bitboard empty = ~pos.pieces();
    const Bitboard pawns = pos.pieces(C, PAWN);
    // Pawns one step from promotion are split off, so that no plain pawn move below can reach the
    // last rank.
    const Bitboard on7 = pawns & relative_rank_bb<C>(6);
    const Bitboard not7 = pawns & ~on7;

    if (on7) {
        auto promotions = [&](Bitboard targets, int delta, bool all_kinds) {
            while (targets) {
                const Square to = pop_lowest(targets);
                const Square from = to - delta;
                list = add(list, make_move<PROMOTION>(from, to, QUEEN));
                if (all_kinds) {
                    list = add(list, make_move<PROMOTION>(from, to, ROOK));
                    list = add(list, make_move<PROMOTION>(from, to, BISHOP));
                    list = add(list, make_move<PROMOTION>(from, to, KNIGHT));
                }
            }
        };
        promotions(pawn_capture_shift<C, 1>(on7) & enemies, capture_delta<C, 1>(), true);
        promotions(pawn_capture_shift<C, 2>(on7) & enemies, capture_delta<C, 2>(), true);
        // A push adds just the queen here; quiets() adds the other three pieces for the same push.
        // Capturing promotions get all four kinds here, so neither class repeats a move of the
        // other.
        promotions(shift_up<C>(on7) & empty, Up, false);
    }

    list = add_from_shifted<C, capture_delta<C, 1>()>(list, pawn_capture_shift<C, 1>(not7) & enemies);
    list = add_from_shifted<C, capture_delta<C, 2>()>(list, pawn_capture_shift<C, 2>(not7) & enemies);

    if (pos.en_passant() != SQ_NONE) {
        // Attacks are symmetric: the squares from which a C pawn hits the en passant square are
        // those an enemy pawn standing there would attack. For white and e6 (44) that gives d5
        // (35) and f5 (37).
        Bitboard attackers = not7 & pawn_attack_set<Them>(square_bb(pos.en_passant()));
        while (attackers)
            list = add(list, make_move<EN_PASSANT>(pop_lowest(attackers), pos.en_passant()));
    }

    list = add_piece_moves<KNIGHT>(pos, C, enemies, list);
    list = add_piece_moves<BISHOP>(pos, C, enemies, list);
    list = add_piece_moves<ROOK>(pos, C, enemies, list);
    list = add_piece_moves<QUEEN>(pos, C, enemies, list);
    list = add_piece_moves<KING>(pos, C, enemies, list);
    return list;
}

template <Color C>
ScoredMove* quiets(const Position& pos, ScoredMove* list) {
    constexpr int Up = up_delta<C>();
    const Bitboard empty = ~pos.pieces();
    const Bitboard pawns = pos.pieces(C, PAWN);
    const Bitboard on7 = pawns & relative_rank_bb<C>(6);
    const Bitboard not7 = pawns & ~on7;

    const Bitboard single = shift_up<C>(not7) & empty;
    // A single push that lands on the relative third rank must have started on the second, and it
    // has already proved the middle square empty: e2 (12) to e3 (20) to e4 (28).
    const Bitboard dbl = shift_up<C>(single & relative_rank_bb<C>(2)) & empty;
    list = add_from_shifted<C, Up>(list, single);
    list = add_from_shifted<C, 2 * Up>(list, dbl);

    Bitboard push_promotions = shift_up<C>(on7) & empty;
    while (push_promotions) {
        const Square to = pop_lowest(push_promotions);
        list = add(list, make_move<PROMOTION>(to - Up, to, ROOK));
        list = add(list, make_move<PROMOTION>(to - Up, to, BISHOP));
        list = add(list, make_move<PROMOTION>(to - Up, to, KNIGHT));
    }

    list = add_piece_moves<KNIGHT>(pos, C, empty, list);
    list = add_piece_moves<BISHOP>(pos, C, empty, list);
    list = add_piece_moves<ROOK>(pos, C, empty, list);
    list = add_piece_moves<QUEEN>(pos, C, empty, list);
    list = add_piece_moves<KING>(pos, C, empty, list);

    const CastlingRights king_side = C == WHITE ? WHITE_OO : BLACK_OO;
    const CastlingRights queen_side = C == WHITE ? WHITE_OOO : BLACK_OOO;
    // Castling is coded as the king moving to its own rook's square. Rights and a clear path are
    // what is tested here, not attacks on the squares the king crosses.
    for (CastlingRights cr : {king_side, queen_side})
        if ((pos.castling_rights() & cr) && !(pos.castling_path(cr) & pos.pieces()))
            list = add(list, make_move<CASTLING>(pos.king_square(C), pos.castling_rook_square(cr)));
    return list;
}

// Covers direct and discovered checks by non-capturing moves. Castling and promotions are not
// generated, which is why the pawn set leaves out the relative seventh rank.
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
    const Bitboard pawns = pos.pieces(C, PAWN) & ~relative_rank_bb<C>(6);
    const Bitboard king_file = FILE_A_BB << file_of(their_king);
    const Bitboard pawn_dc = pawns & discoverers & ~king_file;
    const Bitboard single = shift_up<C>(pawns) & empty;
    const Bitboard dbl = shift_up<C>(single & relative_rank_bb<C>(2)) & empty;
    const Bitboard check_sq = st->check_squares[PAWN];
    // A push qualifies if it lands on a checking square or if its pawn was a discoverer. Shifting
    // pawn_dc by the same distance as the push turns those origins into targets.
    list = add_from_shifted<C, Up>(list, single & (check_sq | shift_up<C>(pawn_dc)));
    list = add_from_shifted<C, 2 * Up>(list, dbl & (check_sq | shift_up<C>(shift_up<C>(pawn_dc))));

    auto piece_checks = [&]<PieceType Pt>() {
        Bitboard pieces = pos.pieces(C, Pt);
        while (pieces) {
            const Square from = pop_lowest(pieces);
            Bitboard target = empty & st->check_squares[Pt];
            // A blocking knight, bishop or rook opens the line with any move, since a piece able
            // to move along that line would already be giving check. For the same reason a queen
            // cannot be such a blocker.
            if (Pt != QUEEN && (discoverers & square_bb(from)))
                target = empty;
            Bitboard to_set = piece_attacks(Pt, from, pos.pieces()) & target;
            while (to_set)
                list = add(list, make_move(from, pop_lowest(to_set)));
        }
    };
    piece_checks.template operator()<KNIGHT>();
    piece_checks.template operator()<BISHOP>();
    piece_checks.template operator()<ROOK>();
    piece_checks.template operator()<QUEEN>();

    const Square ksq = pos.king_square(C);
    // A king gives check just by uncovering a line. Removing the queen rays from the enemy king,
    // taken on an empty board, keeps it from stepping along the line it blocks.
    if (discoverers & square_bb(ksq)) {
        Bitboard to_set = piece_attacks(KING, ksq, 0) & empty & ~piece_attacks(QUEEN, their_king, 0);
        while (to_set)
            list = add(list, make_move(ksq, pop_lowest(to_set)));
    }
    return list;
}

}  // namespace

// The colour is tested once here, so inside the templates every shift and delta is a compile-time
// constant.
ScoredMove* generate_capture_stage(const Position& pos, ScoredMove* list) {
    return pos.side_to_move() == WHITE ? captures<WHITE>(pos, list) : captures<BLACK>(pos, list);
}

ScoredMove* generate_quiet_stage(const Position& pos, ScoredMove* list) {
    return pos.side_to_move() == WHITE ? quiets<WHITE>(pos, list) : quiets<BLACK>(pos, list);
}

ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* list) {
    return pos.side_to_move() == WHITE ? quiet_checks<WHITE>(pos, list) : quiet_checks<BLACK>(pos, list);
}

}  // namespace Tavrek
