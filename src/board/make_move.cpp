// Making and unmaking moves: one incremental pass over keys, material, rights,
// en passant, counters, check data, repetition and the piece changes.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/zobrist.h"

namespace Tavrek {

namespace {

// The castling destinations, with the move coded as the king taking its rook.
constexpr Square castling_king_to(Color us, Square from, Square rook) {
    // The wing depends only on which side of the king the rook stands, so Chess960 starts end on
    // the usual squares: 4 with rook 7 gives 6, and 60 with rook 56 gives 58.
    return (us == WHITE ? 0 : 56) + (from < rook ? 6 : 2);
}
constexpr Square castling_rook_to(Color us, Square from, Square rook) {
    return (us == WHITE ? 0 : 56) + (from < rook ? 5 : 3);
}

inline void set_change(PieceChanges& pc, int i, Piece p, Square from, Square to) {
    pc.piece[i] = p;
    pc.from[i] = from;
    pc.to[i] = to;
}

}  // namespace

// Expects a legal move and a gives_check that is true for it. ns becomes the current state and
// links to the old one, so it must stay alive until the move is unmade.
template <Color Us>
void Position::do_make_move(Move m, PositionState& ns, bool gives_check) {
    constexpr Color Them = opponent(Us);
    constexpr int Up = Us == WHITE ? 8 : -8;

    if (owner_) owner_->nodes.fetch_add(1, std::memory_order_relaxed);

    // The fields before `key` are carried forward; the rest is computed.
    std::memcpy(static_cast<void*>(&ns), st_, offsetof(PositionState, key));
    ns.previous = st_;
    st_ = &ns;
    ++game_ply_;

    Key k = ns.previous->key ^ zobrist_side;
    // The copied state says nothing about the new position's accumulators, so both sides are
    // marked as not computed.
    ns.accumulator.computed[WHITE] = ns.accumulator.computed[BLACK] = false;
    PieceChanges& changes = ns.piece_changes;
    changes.count = 1;
    if (ns.rule50 < RULE50_LIMIT) ++ns.rule50;
    ++ns.plies_from_null;

    const Square from = move_from(m), to = move_to(m);
    const Piece pc = board_[from];
    // For castling this picks up the own rook; the castling branch clears it before the capture
    // code can see it.
    Piece captured = move_kind(m) == EN_PASSANT ? make_piece(Them, PAWN) : board_[to];
    Square dest = to;

    if (move_kind(m) == CASTLING) {
        const Square king_to = castling_king_to(Us, from, to);
        const Square rook_to = castling_rook_to(Us, from, to);
        const Piece rook = make_piece(Us, ROOK);
        changes.count = 2;
        set_change(changes, 0, pc, from, king_to);
        set_change(changes, 1, rook, to, rook_to);
        // Both removals first: in Chess960 the squares may overlap.
        remove_piece(from);
        remove_piece(to);
        put_piece(pc, king_to);
        put_piece(rook, rook_to);
        // Only the rook is hashed here; the king follows in the shared update below, through dest.
        k ^= zobrist_piece_square[rook][to] ^ zobrist_piece_square[rook][rook_to];
        captured = NO_PIECE;
        dest = king_to;
    }

    if (captured) {
        // For e5xd6 en passant, to is 43 and the captured pawn stands on 35.
        const Square cs = move_kind(m) == EN_PASSANT ? to - Up : to;
        if (type_of(captured) == PAWN)
            ns.pawn_key ^= zobrist_piece_square[captured][cs];
        else
            ns.non_pawn_material[Them] -= piece_value[type_of(captured)];
        changes.count = 2;
        // Slot 1 holds the captured piece; slot 0 is kept for the mover and filled further down.
        set_change(changes, 1, captured, cs, SQ_NONE);
        remove_piece(cs);
        k ^= zobrist_piece_square[captured][cs];
        // The count is read after the removal, so it is the index of the piece just lost: going
        // from two rooks to one toggles entry 1.
        ns.material_key ^= zobrist_piece_square[captured][piece_count_[captured]];
        ns.rule50 = 0;
    }

    k ^= zobrist_piece_square[pc][from] ^ zobrist_piece_square[pc][dest];

    if (ns.en_passant != SQ_NONE) {
        k ^= zobrist_en_passant[file_of(ns.en_passant)];
        ns.en_passant = SQ_NONE;
    }

    // Both ends matter: a king or rook leaving home gives up its rights, and a capture on a rook's
    // home square removes the opponent's.
    if (ns.castling_rights && (castling_rights_mask_[from] | castling_rights_mask_[dest])) {
        const CastlingRights old_rights = ns.castling_rights;
        ns.castling_rights &= ~(castling_rights_mask_[from] | castling_rights_mask_[dest]);
        k ^= zobrist_castling[old_rights] ^ zobrist_castling[ns.castling_rights];
    }

    // Runs after the capture has cleared the destination; castling has already placed its pieces.
    if (move_kind(m) != CASTLING) {
        set_change(changes, 0, pc, from, to);
        move_piece(from, to);
    }

    if (type_of(pc) == PAWN) {
        if (to - from == 2 * Up) {
            // The square is set only if an enemy pawn stands ready to capture, for e2-e4 on d4 or
            // f4. Otherwise the key would differ from that of the same position reached without a
            // double push, and a repetition would be missed.
            if (pawn_attacks[Us][from + Up] & pieces(Them, PAWN)) {
                ns.en_passant = from + Up;
                k ^= zobrist_en_passant[file_of(ns.en_passant)];
            }
            ns.pawn_key ^= zobrist_piece_square[pc][from] ^ zobrist_piece_square[pc][to];
        } else if (move_kind(m) == PROMOTION) {
            const Piece promoted = make_piece(Us, promotion_type(m));
            remove_piece(to);
            put_piece(promoted, to);
            // The pawn vanishes in slot 0 and the new piece appears in the next free slot, so a
            // capturing promotion has three changes.
            changes.to[0] = SQ_NONE;
            set_change(changes, changes.count, promoted, SQ_NONE, to);
            ++changes.count;
            // Takes back the pawn that the shared update hashed onto the last rank and puts the
            // promoted piece there.
            k ^= zobrist_piece_square[pc][to] ^ zobrist_piece_square[promoted][to];
            ns.material_key ^= zobrist_piece_square[promoted][piece_count_[promoted] - 1] ^
                               zobrist_piece_square[pc][piece_count_[pc]];
            ns.non_pawn_material[Us] += piece_value[promotion_type(m)];
            ns.pawn_key ^= zobrist_piece_square[pc][from];
        } else
            ns.pawn_key ^= zobrist_piece_square[pc][from] ^ zobrist_piece_square[pc][to];
        ns.rule50 = 0;
    }

    ns.captured_piece = captured;
    ns.key = k;
    // A wrong false here would leave the checkers empty, and evasions would not be generated.
    ns.checkers = gives_check ? attackers_of(king_square(Them)) & pieces(Us) : 0;

    side_to_move_ = Them;
    // Must follow the change of side, because the check squares are those of the side now to move.
    update_check_info();

    ns.repetition = 0;
    const int end = std::min(ns.rule50, ns.plies_from_null);
    // The same side is to move only at even distances, and four plies is the shortest way back.
    // Captures, pawn moves and null moves bound the search.
    if (end >= 4) {
        const PositionState* stp = ns.previous->previous;
        for (int i = 4; i <= end; i += 2) {
            stp = stp->previous->previous;
            if (stp->key == k) {
                // The distance turns negative when the earlier position was itself a repeat:
                // knights out and back give 4 after four plies and -4 after eight, which is_draw
                // counts at any ply.
                ns.repetition = stp->repetition ? -i : i;
                break;
            }
        }
    }
}

template <Color Us>
void Position::do_unmake_move(Move m) {
    constexpr int Up = Us == WHITE ? 8 : -8;
    const Square from = move_from(m), to = move_to(m);
    side_to_move_ = Us;

    // Turns the piece back into a pawn first, so that the common path below moves a pawn home.
    if (move_kind(m) == PROMOTION) {
        remove_piece(to);
        put_piece(make_piece(Us, PAWN), to);
    }

    if (move_kind(m) == CASTLING) {
        const Square king_to = castling_king_to(Us, from, to);
        const Square rook_to = castling_rook_to(Us, from, to);
        remove_piece(king_to);
        remove_piece(rook_to);
        put_piece(make_piece(Us, KING), from);
        put_piece(make_piece(Us, ROOK), to);
    } else {
        move_piece(to, from);
        // The captured piece returns only after the capturer has left the square.
        if (st_->captured_piece) put_piece(st_->captured_piece, move_kind(m) == EN_PASSANT ? to - Up : to);
    }
    --game_ply_;
    // Keys, rights, counters and check data come back with the old state, so none of them is
    // recomputed.
    st_ = st_->previous;
}

void Position::make_move(Move m, PositionState& new_st, bool gives_check) {
    if (side_to_move_ == WHITE)
        do_make_move<WHITE>(m, new_st, gives_check);
    else
        do_make_move<BLACK>(m, new_st, gives_check);
}

void Position::unmake_move(Move m) {
    // The side to move is now the opponent of the one that moved, hence the swapped colours.
    if (side_to_move_ == WHITE)
        do_unmake_move<BLACK>(m);
    else
        do_unmake_move<WHITE>(m);
}

void Position::make_null_move(PositionState& ns) {
    std::memcpy(static_cast<void*>(&ns), st_, offsetof(PositionState, accumulator));
    ns.previous = st_;
    st_ = &ns;
    // No piece moves, so the change list is empty.
    ns.piece_changes.count = 0;
    ns.piece_changes.piece[0] = NO_PIECE;
    ns.accumulator.computed[WHITE] = ns.accumulator.computed[BLACK] = false;

    if (ns.en_passant != SQ_NONE) {
        ns.key ^= zobrist_en_passant[file_of(ns.en_passant)];
        ns.en_passant = SQ_NONE;
    }
    ns.key ^= zobrist_side;
    if (ns.rule50 < RULE50_LIMIT) ++ns.rule50;
    // The search prefetches the table cluster of the new key itself; the board
    // knows nothing of the table.
    ns.plies_from_null = 0;
    side_to_move_ = opponent(side_to_move_);
    update_check_info();
    // With plies_from_null at zero, the repetition scans of later moves cannot reach back across
    // the null move.
    ns.repetition = 0;
}

void Position::unmake_null_move() {
    side_to_move_ = opponent(side_to_move_);
    st_ = st_->previous;
}

// Works out a key without making the move. It leaves out changes to castling rights, en passant,
// the castling rook and the promoted piece, so it matches the real key only for moves without
// them.
Key Position::key_after_move(Move m) const {
    const Square from = move_from(m), to = move_to(m);
    const Piece pc = board_[from], captured = board_[to];
    Key k = st_->key ^ zobrist_side ^ zobrist_piece_square[pc][to] ^ zobrist_piece_square[pc][from];
    if (captured) return k ^ zobrist_piece_square[captured][to];
    if (type_of(pc) == PAWN) return k;
    // Captures and pawn moves returned earlier because they reset the counter; a quiet move raises
    // it by one, up to the limit.
    return k ^ rule50_key_offset(std::min(st_->rule50 + 1, RULE50_LIMIT));
}

}  // namespace Tavrek
