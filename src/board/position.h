// The board of one thread with the chain of per-ply states behind it.
#pragma once

#include <atomic>
#include <deque>
#include <string>

#include "board/accumulator.h"
#include "board/types.h"

namespace Tavrek {

// What a position needs of the search thread that owns it: the node counter
// that make_move advances. Search threads derive from it.
struct PositionOwner {
    std::atomic<uint64_t> nodes{0};
};

// The pieces that a move puts on, takes off or moves; read by the network's
// incremental update. 64 as a square means "off the board".
struct PieceChanges {
    int32_t count;
    Piece piece[3];
    Square from[3];
    Square to[3];
};

struct alignas(64) PositionState {
    // Copied forward by make_move.
    Key material_key;
    Key pawn_key;
    int32_t non_pawn_material[2];  // [colour]
    CastlingRights castling_rights;
    int32_t rule50;
    int32_t plies_from_null;
    Square en_passant;

    // Computed for each new state.
    Key key;
    Bitboard checkers;
    PositionState* previous;
    Bitboard king_blockers[2];  // [king colour]
    Bitboard pinners[2];        // [colour of the pinning pieces]
    Bitboard check_squares[8];  // [piece type]
    Piece captured_piece;
    int32_t repetition;
    Accumulator accumulator;
    PieceChanges piece_changes;
};

// Records keep their addresses when the list grows, so states may point to each other.
using StateList = std::deque<PositionState>;

// The fifty-move counter stops here, whether read from text or counted by
// moves, so that a position's own FEN always reads back with its key. Far
// beyond any game (every such position is drawn), and low enough that the
// evaluation's scaling and the tablebase ranking compute with it exactly.
constexpr int32_t RULE50_LIMIT = 100000;

// What rule50_adjusted_key mixes into the key for a fifty-move counter: nothing
// below 14, then a value that changes every 8 plies.
constexpr Key rule50_key_offset(int rule50) {
    return rule50 < 14 ? 0 : uint64_t((rule50 - 14) / 8) * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
}

class Position {
public:
    // Reads the text leniently (text from outside passes fen_error first); st
    // becomes the current state, overwritten entirely, with no previous state.
    Position& set_from_fen(const std::string& fen, bool chess960, PositionState* st, PositionOwner* owner);
    // The position of a tablebase material code such as "KRPvKR"; colour 0
    // gives the weak side (after the second "K") to black.
    Position& set_from_material(const std::string& code, Color c, PositionState* st);
    std::string to_fen() const;
    void flip_colours();

    // Piece access
    Piece piece_on(Square s) const { return board_[s]; }
    bool empty(Square s) const { return board_[s] == NO_PIECE; }
    Bitboard pieces(PieceType pt = ALL_PIECES) const { return by_type_[pt]; }
    Bitboard pieces(PieceType a, PieceType b) const { return by_type_[a] | by_type_[b]; }
    Bitboard pieces(Color c) const { return by_color_[c]; }
    Bitboard pieces(Color c, PieceType pt) const { return by_color_[c] & by_type_[pt]; }
    Bitboard pieces(Color c, PieceType a, PieceType b) const {
        return by_color_[c] & (by_type_[a] | by_type_[b]);
    }
    int count(Piece p) const { return piece_count_[p]; }
    int count(Color c, PieceType pt) const { return piece_count_[make_piece(c, pt)]; }
    int count_all() const { return piece_count_[0] + piece_count_[8]; }
    Square king_square(Color c) const { return Square(__builtin_ctzll(by_color_[c] & by_type_[KING])); }

    // Game state
    Color side_to_move() const { return side_to_move_; }
    int game_ply() const { return game_ply_; }
    bool is_chess960() const { return chess960_; }
    PositionOwner* owner() const { return owner_; }
    void set_owner(PositionOwner* t) { owner_ = t; }
    PositionState* state() const { return st_; }
    Key key() const { return st_->key; }
    Key rule50_adjusted_key() const;
    Key pawn_key() const { return st_->pawn_key; }
    Key material_key() const { return st_->material_key; }
    Bitboard checkers() const { return st_->checkers; }
    int rule50() const { return st_->rule50; }
    Square en_passant() const { return st_->en_passant; }
    CastlingRights castling_rights() const { return st_->castling_rights; }
    Square castling_rook_square(CastlingRights cr) const { return castling_rook_square_[cr]; }
    Bitboard castling_path(CastlingRights cr) const { return castling_path_[cr]; }
    int non_pawn_material(Color c) const { return st_->non_pawn_material[c]; }
    int non_pawn_material() const { return st_->non_pawn_material[0] + st_->non_pawn_material[1]; }
    // Material of the side to move minus the opponent's, pawns at their piece value.
    int material_balance() const {
        const Color us = side_to_move_, them = opponent(us);
        return piece_value[PAWN] * (count(us, PAWN) - count(them, PAWN)) + non_pawn_material(us) -
               non_pawn_material(them);
    }
    Piece captured_piece() const { return st_->captured_piece; }
    Bitboard blockers_for_king(Color c) const { return st_->king_blockers[c]; }
    Bitboard pinners(Color c) const { return st_->pinners[c]; }
    Bitboard check_squares(PieceType pt) const { return st_->check_squares[pt]; }
    int castling_rights_mask(Square s) const { return castling_rights_mask_[s]; }
    // The right is held and its path is empty (attacks on the path are not considered).
    bool can_castle(CastlingRights cr) const {
        return (st_->castling_rights & cr) && !(castling_path_[cr] & by_type_[ALL_PIECES]);
    }
    int repetition() const { return st_->repetition; }
    int plies_from_null() const { return st_->plies_from_null; }

    // Attacks
    Bitboard attackers_of(Square s, Bitboard occupied) const;
    Bitboard attackers_of(Square s) const { return attackers_of(s, pieces()); }

    // Check data and legality
    void update_blockers(Color c);
    void update_check_info();
    // For a pseudo-legal move: does it leave the own king safe?
    bool is_legal(Move m) const;
    // For any 16-bit code (table move, killer): could the generator of the
    // current situation have produced it?
    bool is_pseudo_legal(Move m) const;
    // For a pseudo-legal move: does it check the enemy king?
    bool gives_check(Move m) const;
    bool is_capture(Move m) const;
    bool is_capture_or_promotion(Move m) const;
    Piece moved_piece(Move m) const { return board_[move_from(m)]; }

    // Making moves. The move must be legal and gives_check its gives_check()
    // answer; new_st must outlive the move. Adds 1 to the owner's node count.
    void make_move(Move m, PositionState& new_st, bool gives_check);
    void make_move(Move m, PositionState& new_st) { make_move(m, new_st, gives_check(m)); }
    void unmake_move(Move m);
    void make_null_move(PositionState& new_st);
    void unmake_null_move();
    Key key_after_move(Move m) const;

    // Draws and exchanges
    // ply: distance from the search root.
    bool is_draw(int ply) const;
    bool has_repetition_in_history() const;
    bool has_upcoming_repetition(int ply) const;
    bool draw_after_move(Move m);
    // Does the exchange on the move's destination gain at least threshold?
    bool see_at_least(Move m, Value threshold) const;

    // Primitive piece operations
    void put_piece(Piece pc, Square s);
    void remove_piece(Square s);
    void move_piece(Square from, Square to);

private:
    void set_castling_right(Color c, Square rook_sq);
    void set_state_keys();
    template <Color Us>
    void do_make_move(Move m, PositionState& new_st, bool gives_check);
    template <Color Us>
    void do_unmake_move(Move m);

    Piece board_[64];
    Bitboard by_type_[8];
    Bitboard by_color_[2];
    int32_t piece_count_[16];
    int32_t castling_rights_mask_[64];
    int32_t castling_rook_square_[16];
    Bitboard castling_path_[16];
    PositionOwner* owner_;
    PositionState* st_;
    int32_t game_ply_;
    Color side_to_move_;
    bool chess960_;
};

// Fills the Zobrist tables, then the cuckoo tables; once, after init_bitboard_tables.
void init_position_keys();

// The rook that castling letter c ("K", "Q" or a file letter "A".."H", the case
// giving the colour) names for that colour's king on king_sq, its first-rank
// square, on a board given square by square; SQ_NONE when the right cannot
// stand. In standard chess the king must be on its e-file square and the rook
// on its corner ("K" and "H" the h-file, "Q" and "A" the a-file). In Chess960
// "K" and "Q" take the outermost rook of the colour on the first rank, which
// must lie on that side of the king, and a file letter names its file.
Square castling_rook_for_letter(const Piece board[64], char c, Square king_sq, bool chess960);

// The primitive piece operations are on the path of every move; inline.
inline void Position::put_piece(Piece pc, Square s) {
    const Bitboard b = square_bb(s);
    board_[s] = pc;
    by_type_[ALL_PIECES] |= b;
    by_type_[type_of(pc)] |= b;
    by_color_[color_of(pc)] |= b;
    ++piece_count_[pc];
    ++piece_count_[make_piece(color_of(pc), ALL_PIECES)];
}

inline void Position::remove_piece(Square s) {
    const Piece pc = board_[s];
    const Bitboard b = square_bb(s);
    by_type_[ALL_PIECES] ^= b;
    by_type_[type_of(pc)] ^= b;
    by_color_[color_of(pc)] ^= b;
    board_[s] = NO_PIECE;
    --piece_count_[pc];
    --piece_count_[make_piece(color_of(pc), ALL_PIECES)];
}

inline void Position::move_piece(Square from, Square to) {
    const Piece pc = board_[from];
    const Bitboard b = square_bb(from) | square_bb(to);
    by_type_[ALL_PIECES] ^= b;
    by_type_[type_of(pc)] ^= b;
    by_color_[color_of(pc)] ^= b;
    board_[from] = NO_PIECE;
    board_[to] = pc;
}

}  // namespace Tavrek
