// Check data (king blockers, pinners, check squares) and the move predicates:
// legal, pseudo-legal, gives check, capture.
#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"

namespace Tavrek {

// Derives check data for the current position and answers move questions from it.
// update_check_info runs update_blockers for both kings and stores the results in st_, where
// is_legal and gives_check read them, so it must run after each change of pieces or side to move.
// is_legal does not test whether a piece can move that way; an arbitrary move code has to pass
// is_pseudo_legal first.
void Position::update_blockers(Color c) {
    const Color them = opponent(c);
    const Square k = king_square(c);
    PositionState* st = st_;
    st->king_blockers[c] = 0;
    st->pinners[them] = 0;

    // Sliders that would hit the king on an empty board; whatever stands between is examined
    // below.
    Bitboard snipers = (empty_board_attacks[ROOK][k] & pieces(them, ROOK, QUEEN)) |
                       (empty_board_attacks[BISHOP][k] & pieces(them, BISHOP, QUEEN));
    // between_squares includes its second square, so a sniper left in the occupancy would count as
    // its own blocker. Leaving them all out also lets a rook behind another rook see the same
    // single blocker.
    const Bitboard occupancy = pieces() ^ snipers;
    while (snipers) {
        const Square s = pop_lsb(snipers);
        const Bitboard b = between_squares[k][s] & occupancy;
        // No piece between means an open line, and with two or more no single move uncovers the
        // king.
        if (b && !more_than_one(b)) {
            st->king_blockers[c] |= b;
            // Blockers of both colours are recorded: one of the king's own is pinned, an enemy one
            // can give a discovered check.
            if (b & pieces(c)) st->pinners[them] |= square_bb(s);
        }
    }
}

void Position::update_check_info() {
    update_blockers(WHITE);
    update_blockers(BLACK);

    PositionState* st = st_;
    const Color them = opponent(side_to_move_);
    const Square ksq = king_square(them);
    // Seen backwards from the king: with the black king on e8, a black pawn there would attack d7
    // and f7, the squares from which a white pawn checks.
    st->check_squares[PAWN] = pawn_attacks[them][ksq];
    st->check_squares[KNIGHT] = empty_board_attacks[KNIGHT][ksq];
    st->check_squares[BISHOP] = piece_attacks<BISHOP>(ksq, pieces());
    st->check_squares[ROOK] = piece_attacks<ROOK>(ksq, pieces());
    st->check_squares[QUEEN] = st->check_squares[BISHOP] | st->check_squares[ROOK];
    st->check_squares[KING] = 0;
}

bool Position::is_legal(Move m) const {
    const Color us = side_to_move_, them = opponent(us);
    const Square from = move_from(m), to = move_to(m);
    const Square ksq = king_square(us);

    if (move_kind(m) == EN_PASSANT) {
        // Every attacker of the king after the capture counts, not only the
        // sliders that the capture uncovers: a set-up position may pair an en
        // passant square with a check that the capture does not answer.
        const Square captured = to - (us == WHITE ? 8 : -8);
        const Bitboard occupied = (pieces() ^ square_bb(from) ^ square_bb(captured)) | square_bb(to);
        // The captured pawn is still in pieces(them), so it is masked out; otherwise a checking
        // pawn would seem to survive its own capture.
        return !(attackers_of(ksq, occupied) & pieces(them) & ~square_bb(captured));
    }

    if (move_kind(m) == CASTLING) {
        // A castling move's target is the rook's square, so the king's real destination is worked
        // out here. From e1 with the rook on h1 the loop tests g1 and f1, but not e1 itself.
        const Square king_to = make_square(to > from ? 6 : 2, rank_of(from));
        const int step = king_to > from ? -1 : 1;
        for (Square s = king_to; s != from; s += step)
            if (attackers_of(s) & pieces(them)) return false;
        // The castling rook may be the only piece between the king and an
        // enemy slider on the back rank; once it moves the king is exposed.
        return !(blockers_for_king(us) & square_bb(to));
    }

    // The king is lifted off the board so that it cannot shield its own retreat: checked on e4 by
    // a rook on e8, it may not step to e3.
    if (from == ksq) return !(attackers_of(to, pieces() ^ square_bb(from)) & pieces(them));

    // A pinned piece may still move along the line it shares with its king.
    return !(blockers_for_king(us) & square_bb(from)) || (line_through[from][to] & square_bb(ksq));
}

bool Position::is_pseudo_legal(Move m) const {
    const Color us = side_to_move_, them = opponent(us);
    const Square from = move_from(m), to = move_to(m);

    // Castling, en passant and promotion codes count only if the generator yields exactly the same
    // code.
    if (move_kind(m) != NORMAL) {
        ScoredMove list[MAX_MOVES];
        ScoredMove* end = checkers() ? generate_evasions(*this, list) : generate_non_evasions(*this, list);
        for (ScoredMove* it = list; it != end; ++it)
            if (it->move == m) return true;
        return false;
    }
    // A normal move never carries promotion bits; such a code is not one the
    // generators could have produced.
    if (m & 0x3000) return false;

    const Piece pc = board_[from];
    if (pc == NO_PIECE || color_of(pc) != us || (pieces(us) & square_bb(to))) return false;

    if (type_of(pc) == PAWN) {
        const int up = us == WHITE ? 8 : -8;
        // A pawn reaching the last rank must be coded as a promotion, so a normal move there is
        // refused.
        if ((RANK_1_BB | RANK_8_BB) & square_bb(to)) return false;
        const bool capture = (pawn_attacks[us][from] & pieces(them) & square_bb(to)) != 0;
        const bool push = from + up == to && empty(to);
        const bool double_push =
            from + 2 * up == to && relative_rank(us, from) == 1 && empty(to) && empty(to - up);
        if (!capture && !push && !double_push) return false;
    } else if (!(piece_attacks(type_of(pc), from, pieces()) & square_bb(to)))
        return false;

    if (checkers()) {
        if (type_of(pc) == KING) return !(attackers_of(to, pieces() ^ square_bb(from)) & pieces(them));
        if (more_than_one(checkers())) return false;
        // The set includes the checker's own square, so capturing it passes as well as blocking.
        if (!(between_squares[king_square(us)][lsb(checkers())] & square_bb(to))) return false;
    }
    return true;
}

bool Position::gives_check(Move m) const {
    const Color us = side_to_move_, them = opponent(us);
    const Square from = move_from(m), to = move_to(m);
    const Square their_king = king_square(them);

    if (check_squares(type_of(board_[from])) & square_bb(to)) return true;

    // A blocker uncovers check when it leaves the line. Castling is the exception: with kings on
    // a1 and e1 and the rook on h1, both squares lie on the line, yet the rook lands on f1 and
    // checks.
    if (blockers_for_king(them) & square_bb(from))
        return !(line_through[from][to] & square_bb(their_king)) || move_kind(m) == CASTLING;

    switch (move_kind(m)) {
        case NORMAL:
            return false;
        case PROMOTION:
            // The pawn's old square is emptied so that a queen made on e8 sees down the file
            // through e7.
            return piece_attacks(promotion_type(m), to, pieces() ^ square_bb(from)) & square_bb(their_king);
        case CASTLING: {
            const Square rook_to = make_square(to > from ? 5 : 3, rank_of(from));
            return check_squares(ROOK) & square_bb(rook_to);
        }
        default: {  // en passant
            const Square captured = make_square(file_of(to), rank_of(from));
            // Two pawns leave their squares at once, which can open a line that neither blocked
            // alone.
            const Bitboard occupied = (pieces() ^ square_bb(from) ^ square_bb(captured)) | square_bb(to);
            return (piece_attacks<ROOK>(their_king, occupied) & pieces(us, ROOK, QUEEN)) ||
                   (piece_attacks<BISHOP>(their_king, occupied) & pieces(us, BISHOP, QUEEN));
        }
    }
}

bool Position::is_capture(Move m) const {
    // Castling lands on the own rook's square and en passant on an empty one, so both need naming.
    return (!empty(move_to(m)) && move_kind(m) != CASTLING) || move_kind(m) == EN_PASSANT;
}

bool Position::is_capture_or_promotion(Move m) const { return is_capture(m) || move_kind(m) == PROMOTION; }

}  // namespace Tavrek
