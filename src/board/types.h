// Basic chess types shared by every subsystem: squares, pieces, moves, scores.
#pragma once

#include <cstdint>

namespace Tavrek {

using Bitboard = uint64_t;
using Key = uint64_t;

// Square 0..63, a1 = 0, h8 = 63; 64 means none / off the board.
using Square = int32_t;
constexpr Square SQ_NONE = 64;
constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr Square make_square(int file, int rank) { return rank * 8 + file; }
constexpr Bitboard square_bb(Square s) { return Bitboard(1) << s; }

// Colour and piece type are distinct types so that Position::pieces(Color) and
// Position::pieces(PieceType) can be told apart.
enum Color : int32_t { WHITE = 0, BLACK = 1 };
constexpr Color opponent(Color c) { return Color(c ^ 1); }

// by-type bitboard 0 (ALL_PIECES) holds every piece
enum PieceType : int32_t {
    NO_PIECE_TYPE = 0,
    ALL_PIECES = 0,
    PAWN = 1,
    KNIGHT = 2,
    BISHOP = 3,
    ROOK = 4,
    QUEEN = 5,
    KING = 6
};

// Piece = colour * 8 + type; 0 no piece.
using Piece = int32_t;
constexpr Piece NO_PIECE = 0;
constexpr Piece make_piece(Color c, PieceType pt) { return c * 8 + pt; }
constexpr PieceType type_of(Piece p) { return PieceType(p & 7); }
constexpr Color color_of(Piece p) { return Color(p >> 3); }
constexpr const char* PIECE_LETTERS = " PNBRQK  pnbrqk";

// The piece a FEN letter stands for, NO_PIECE for any other character. Only the
// twelve piece letters count: not the blanks of PIECE_LETTERS, and not its
// terminating NUL, which a search of the C string would find at code 15.
constexpr Piece piece_from_letter(char c) {
    for (Piece p = 1; p < 15; ++p)
        if (c == PIECE_LETTERS[p] && c != ' ') return p;
    return NO_PIECE;
}

// 1 white king side, 2 white queen side, 4 black king side, 8 black queen side.
using CastlingRights = int32_t;
constexpr CastlingRights WHITE_OO = 1, WHITE_OOO = 2, BLACK_OO = 4, BLACK_OOO = 8;
constexpr CastlingRights ANY_CASTLING = 15;

// Move: bits 0-5 destination, 6-11 origin, 12-13 promotion type - 2, 14-15 kind.
using Move = int32_t;
constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_NULL = 65;
enum MoveKind : int32_t { NORMAL = 0, PROMOTION = 1 << 14, EN_PASSANT = 2 << 14, CASTLING = 3 << 14 };

constexpr Square move_to(Move m) { return m & 0x3F; }
constexpr Square move_from(Move m) { return (m >> 6) & 0x3F; }
constexpr int32_t move_kind(Move m) { return m & (3 << 14); }
// Origin and destination together: the index of the from-to history tables.
constexpr int from_to(Move m) { return m & 0xFFF; }
constexpr PieceType promotion_type(Move m) { return PieceType(((m >> 12) & 3) + KNIGHT); }
constexpr Move make_move(Square from, Square to) { return (from << 6) + to; }
template <int32_t Kind>
constexpr Move make_move(Square from, Square to, PieceType promo = KNIGHT) {
    return Kind + ((promo - KNIGHT) << 12) + (from << 6) + to;
}
constexpr bool is_ok(Move m) { return move_from(m) != move_to(m); }

struct ScoredMove {
    Move move;
    int32_t score;
};
constexpr int MAX_MOVES = 256;

// Scores in internal units (pawn 208).
using Value = int32_t;
constexpr Value VALUE_DRAW = 0;
constexpr Value MATE_SCORE = 32000;
constexpr Value INFINITE_SCORE = 32001;
constexpr Value NO_SCORE = 32002;
constexpr Value TB_WIN_SCORE = 31753;
constexpr int MAX_SEARCH_PLY = 246;
constexpr Value DECISIVE_LIMIT = 31507;

// [piece type]
constexpr Value piece_value[8] = {0, 208, 781, 825, 1276, 2538, 0, 0};

enum BoundKind : int32_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

}  // namespace Tavrek
