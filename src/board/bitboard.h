// Square geometry of the board core: distances, pawn and piece attacks, the
// sliding-piece lookup (magic multiplication, or PEXT in the BMI2 build) and
// the between / line sets. Built once by init_bitboard_tables before any
// search thread exists; read-only afterwards.
#pragma once

#include <cstdint>

#ifdef USE_PEXT
#include <immintrin.h>
#endif

#include "board/types.h"

namespace Tavrek {

constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BB = 0x8080808080808080ULL;
constexpr Bitboard RANK_1_BB = 0xFFULL;
constexpr Bitboard RANK_8_BB = 0xFF00000000000000ULL;
constexpr Bitboard NOT_FILE_A_BB = ~FILE_A_BB;
constexpr Bitboard NOT_FILE_H_BB = ~FILE_H_BB;

constexpr Bitboard file_bb(int file) { return FILE_A_BB << file; }
constexpr Bitboard rank_bb(int rank) { return RANK_1_BB << (8 * rank); }

// Rank counted from the colour's own back rank (0..7).
constexpr int relative_rank(Color c, Square s) { return c == WHITE ? rank_of(s) : 7 - rank_of(s); }
constexpr Bitboard relative_rank_bb(Color c, int r) { return rank_bb(c == WHITE ? r : 7 - r); }

inline int popcount(Bitboard b) { return __builtin_popcountll(b); }
inline Square lsb(Bitboard b) { return Square(__builtin_ctzll(b)); }
inline Square pop_lsb(Bitboard& b) {
    const Square s = lsb(b);
    b &= b - 1;
    return s;
}
constexpr bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

// One square's record of the slider lookup.
struct SliderMagic {
    Bitboard mask;      // relevant occupancy: the attacks without the board edges
    uint64_t magic;     // multiplier of the magic lookup (unused with PEXT)
    Bitboard* attacks;  // start of this square's block in the attack table
    uint32_t shift;     // 64 - popcount(mask)

    unsigned index(Bitboard occupied) const {
#ifdef USE_PEXT
        return unsigned(_pext_u64(occupied, mask));
#else
        return unsigned(((occupied & mask) * magic) >> shift);
#endif
    }
    Bitboard lookup(Bitboard occupied) const { return attacks[index(occupied)]; }
};

constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;

extern uint8_t square_distance[64][64];
extern Bitboard pawn_attacks[2][64];         // [colour][square]
extern Bitboard empty_board_attacks[8][64];  // [piece type][square]
extern Bitboard between_squares[64][64];     // [from][to]: strictly between, plus `to`
extern Bitboard line_through[64][64];        // [s1][s2]: edge-to-edge line, or empty
extern SliderMagic rook_magics[64];          // [square]
extern SliderMagic bishop_magics[64];        // [square]
extern Bitboard rook_attack_table[ROOK_TABLE_SIZE];
extern Bitboard bishop_attack_table[BISHOP_TABLE_SIZE];

void init_bitboard_tables();
// Fills one attack table and its 64 records for ROOK or BISHOP.
void init_slider_magics(PieceType pt, Bitboard* table, SliderMagic* records);

template <PieceType Pt>
inline Bitboard piece_attacks(Square s, Bitboard occupied) {
    static_assert(Pt != PAWN, "pawns use pawn_attacks");
    if constexpr (Pt == BISHOP)
        return bishop_magics[s].lookup(occupied);
    else if constexpr (Pt == ROOK)
        return rook_magics[s].lookup(occupied);
    else if constexpr (Pt == QUEEN)
        return bishop_magics[s].lookup(occupied) | rook_magics[s].lookup(occupied);
    else
        return empty_board_attacks[Pt][s];
}

// Attack set of a piece type from a square; pawns (and type 0) give the empty set.
inline Bitboard piece_attacks(PieceType pt, Square s, Bitboard occupied) {
    switch (pt) {
        case BISHOP:
            return piece_attacks<BISHOP>(s, occupied);
        case ROOK:
            return piece_attacks<ROOK>(s, occupied);
        case QUEEN:
            return piece_attacks<QUEEN>(s, occupied);
        default:
            return empty_board_attacks[pt][s];
    }
}

inline bool aligned(Square a, Square b, Square c) { return line_through[a][b] & square_bb(c); }

}  // namespace Tavrek
