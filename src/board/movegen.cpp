// The generators: one template per colour and kind, each group walked over
// set bits lowest first, so the order is fixed by construction.
#include "board/movegen.h"

#include "board/bitboard.h"

namespace Tavrek {

namespace {

// Fills a move list from bitboards. The side to move becomes a template argument once, then one
// pass builds a target mask and runs pawns, knights, bishops, rooks, queens, king and castling in
// that order, each step taking the list's end pointer and returning the new one. The results are
// pseudo-legal; generate_legal picks evasions or non-evasions by the check state and drops what
// fails the legality test. Its shortcut depends on the king's moves being last, so reordering the
// groups would let illegal king moves through.
enum GenKind { NON_EVASIONS, EVASIONS, CAPTURES, QUIETS };

// The file masks discard pawns that wrap round the board edge: shifting h4 (31) by 9 gives 40,
// which is a6, and NOT_FILE_A_BB clears it. Straight shifts need no mask, as bits past either end
// fall off.
template <int Delta>
constexpr Bitboard shifted(Bitboard b) {
    if constexpr (Delta == 8)
        return b << 8;
    else if constexpr (Delta == -8)
        return b >> 8;
    else if constexpr (Delta == 9)
        return (b << 9) & NOT_FILE_A_BB;
    else if constexpr (Delta == 7)
        return (b << 7) & NOT_FILE_H_BB;
    else if constexpr (Delta == -9)
        return (b >> 9) & NOT_FILE_H_BB;
    else
        return (b >> 7) & NOT_FILE_A_BB;
}

inline ScoredMove* emit(ScoredMove* list, Move m) {
    list->move = m;
    return list + 1;
}

// Every destination of b, lowest first, reached by moving Delta.
template <int Delta>
inline ScoredMove* emit_by_destination(ScoredMove* list, Bitboard b) {
    while (b) {
        const Square to = pop_lsb(b);
        list = emit(list, make_move(to - Delta, to));
    }
    return list;
}

// The promotions of the pushes or captures of b, by destination; the pieces
// are taken from the list Q, R, B, N starting at First and ending at Last.
template <int Delta, PieceType First, PieceType Last>
inline ScoredMove* emit_promotions(ScoredMove* list, Bitboard b) {
    while (b) {
        const Square to = pop_lsb(b);
        const Square from = to - Delta;
        for (int pt = First; pt >= Last; --pt)
            list = emit(list, make_move<PROMOTION>(from, to, PieceType(pt)));
    }
    return list;
}

// target is read only for evasions; the other kinds work from the empty squares and the enemy
// pieces directly.
template <Color Us, GenKind Kind>
ScoredMove* generate_pawn_moves(const Position& pos, ScoredMove* list, Bitboard target) {
    constexpr Color Them = opponent(Us);
    constexpr int Up = Us == WHITE ? 8 : -8;
    constexpr int Cap1 = Us == WHITE ? 9 : -9;
    constexpr int Cap2 = Us == WHITE ? 7 : -7;
    const Bitboard rank7 = relative_rank_bb(Us, 6);
    const Bitboard rank3 = relative_rank_bb(Us, 2);

    const Bitboard pawns = pos.pieces(Us, PAWN);
    const Bitboard on7 = pawns & rank7;
    const Bitboard not7 = pawns & ~rank7;
    const Bitboard empty = ~pos.pieces();
    const Bitboard enemies = Kind == EVASIONS ? pos.checkers() : pos.pieces(Them);

    if constexpr (Kind != CAPTURES) {
        Bitboard single = shifted<Up>(not7) & empty;
        // Derived before single is cut down to target: with a pawn on e2 and a check to be blocked
        // on e4, e3 is not in target, yet the double step through it has to survive.
        Bitboard twice = shifted<Up>(single & rank3) & empty;
        if constexpr (Kind == EVASIONS) {
            single &= target;
            twice &= target;
        }
        list = emit_by_destination<Up>(list, single);
        list = emit_by_destination<Up + Up>(list, twice);
    }

    if (on7) {
        Bitboard pushes = shifted<Up>(on7) & empty;
        if constexpr (Kind == EVASIONS) pushes &= target;
        // Promotions by pushing are split between the two halves: quiets get rook, bishop and
        // knight, captures get the queen, so together they produce each one once.
        if constexpr (Kind == QUIETS)
            list = emit_promotions<Up, ROOK, KNIGHT>(list, pushes);
        else {
            list = emit_promotions<Cap1, QUEEN, KNIGHT>(list, shifted<Cap1>(on7) & enemies);
            list = emit_promotions<Cap2, QUEEN, KNIGHT>(list, shifted<Cap2>(on7) & enemies);
            if constexpr (Kind == CAPTURES)
                list = emit_promotions<Up, QUEEN, QUEEN>(list, pushes);
            else
                list = emit_promotions<Up, QUEEN, KNIGHT>(list, pushes);
        }
    }

    if constexpr (Kind != QUIETS) {
        list = emit_by_destination<Cap1>(list, shifted<Cap1>(not7) & enemies);
        list = emit_by_destination<Cap2>(list, shifted<Cap2>(not7) & enemies);

        const Square ep = pos.en_passant();
        if (ep != SQ_NONE) {
            // When the double step uncovered the check, taking the pawn
            // cannot answer it.
            if (Kind == EVASIONS && (target & square_bb(ep + Up))) return list;
            // Looks backwards from the en passant square: a black pawn on e6 would attack d5 and
            // f5, which are just the squares from which a white pawn can capture onto e6.
            Bitboard b = not7 & pawn_attacks[Them][ep];
            while (b) list = emit(list, make_move<EN_PASSANT>(pop_lsb(b), ep));
        }
    }
    return list;
}

template <PieceType Pt>
inline ScoredMove* generate_piece_moves(const Position& pos, ScoredMove* list, Color us, Bitboard target) {
    Bitboard pieces = pos.pieces(us, Pt);
    while (pieces) {
        const Square from = pop_lsb(pieces);
        Bitboard b = piece_attacks<Pt>(from, pos.pieces()) & target;
        while (b) list = emit(list, make_move(from, pop_lsb(b)));
    }
    return list;
}

template <Color Us, GenKind Kind>
ScoredMove* generate_all(const Position& pos, ScoredMove* list) {
    constexpr Color Them = opponent(Us);
    const Square ksq = pos.king_square(Us);
    Bitboard target;

    // In double check no block or capture answers both checkers, so only the king moves below are
    // generated and target stays unset.
    if (Kind != EVASIONS || !more_than_one(pos.checkers())) {
        // lsb needs a checker to exist here. Pieces can capture it only through this mask, so the
        // table entry has to hold the checker's own square besides those between.
        target = Kind == EVASIONS   ? between_squares[ksq][lsb(pos.checkers())]
                 : Kind == CAPTURES ? pos.pieces(Them)
                 : Kind == QUIETS   ? ~pos.pieces()
                                    : ~pos.pieces(Us);
        list = generate_pawn_moves<Us, Kind>(pos, list, target);
        list = generate_piece_moves<KNIGHT>(pos, list, Us, target);
        list = generate_piece_moves<BISHOP>(pos, list, Us, target);
        list = generate_piece_moves<ROOK>(pos, list, Us, target);
        list = generate_piece_moves<QUEEN>(pos, list, Us, target);
    }

    // The king is not bound by the evasion mask, since it answers a check by stepping away;
    // attacked squares stay in and are left to the legality test.
    const Bitboard king_target = Kind == EVASIONS || Kind == NON_EVASIONS ? ~pos.pieces(Us)
                                 : Kind == CAPTURES                       ? pos.pieces(Them)
                                                                          : ~pos.pieces();
    Bitboard b = empty_board_attacks[KING][ksq] & king_target;
    while (b) list = emit(list, make_move(ksq, pop_lsb(b)));

    if constexpr (Kind == NON_EVASIONS || Kind == QUIETS) {
        constexpr CastlingRights king_side = Us == WHITE ? WHITE_OO : BLACK_OO;
        constexpr CastlingRights queen_side = Us == WHITE ? WHITE_OOO : BLACK_OOO;
        // Castling is written with the rook's square as destination. As it also starts from ksq,
        // it belongs to the king group that generate_legal finds at the end of the list.
        if (pos.castling_rights() & (king_side | queen_side)) {
            if (pos.can_castle(king_side))
                list = emit(list, make_move<CASTLING>(ksq, pos.castling_rook_square(king_side)));
            if (pos.can_castle(queen_side))
                list = emit(list, make_move<CASTLING>(ksq, pos.castling_rook_square(queen_side)));
        }
    }
    return list;
}

template <GenKind Kind>
ScoredMove* generate(const Position& pos, ScoredMove* list) {
    return pos.side_to_move() == WHITE ? generate_all<WHITE, Kind>(pos, list)
                                       : generate_all<BLACK, Kind>(pos, list);
}

}  // namespace

ScoredMove* generate_non_evasions(const Position& pos, ScoredMove* list) {
    return generate<NON_EVASIONS>(pos, list);
}
ScoredMove* generate_evasions(const Position& pos, ScoredMove* list) { return generate<EVASIONS>(pos, list); }
ScoredMove* generate_captures(const Position& pos, ScoredMove* list) { return generate<CAPTURES>(pos, list); }
ScoredMove* generate_quiets(const Position& pos, ScoredMove* list) { return generate<QUIETS>(pos, list); }

ScoredMove* generate_queen_moves(const Position& pos, ScoredMove* list, Bitboard target) {
    return generate_piece_moves<QUEEN>(pos, list, pos.side_to_move(), target);
}

ScoredMove* generate_legal(const Position& pos, ScoredMove* list) {
    const Color us = pos.side_to_move();
    const Square ksq = pos.king_square(us);
    const Bitboard pinned = pos.blockers_for_king(us) & pos.pieces(us);
    ScoredMove* end = pos.checkers() ? generate_evasions(pos, list) : generate_non_evasions(pos, list);

    // Only moves of pinned pieces, king moves and en passant can be illegal.
    // Without pins and en passant only the king's moves need the test, and
    // every generator writes them last, so the walk can start at the first of
    // them; the moves before it would pass untouched anyway.
    ScoredMove* cur = list;
    if (!pinned && pos.en_passant() == SQ_NONE) {
        cur = end;
        while (cur != list && move_from((cur - 1)->move) == ksq) --cur;
    }
    while (cur != end) {
        const Move m = cur->move;
        // The refilled slot is not stepped over, because the move put there is still untested:
        // from A, B, C, D with B illegal, D lands second and is examined next.
        if (((pinned & square_bb(move_from(m))) || move_from(m) == ksq || move_kind(m) == EN_PASSANT) &&
            !pos.is_legal(m))
            *cur = *--end;
        else
            ++cur;
    }
    return end;
}

}  // namespace Tavrek
