// Construction of the attack tables, including the magic-multiplier search.
#include "board/bitboard.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "board/random.h"

namespace Tavrek {

uint8_t square_distance[64][64];
Bitboard pawn_attacks[2][64];
Bitboard empty_board_attacks[8][64];
Bitboard between_squares[64][64];
Bitboard line_through[64][64];
SliderMagic rook_magics[64];
SliderMagic bishop_magics[64];
Bitboard rook_attack_table[ROOK_TABLE_SIZE];
Bitboard bishop_attack_table[BISHOP_TABLE_SIZE];

namespace {

// A step that stays on the board and moves at most two files and ranks; this
// single rule excludes every wrap-around over the board edge.
bool safe_step(Square s, int delta) {
    const int to = s + delta;
    return to >= 0 && to <= 63 && square_distance[s][to] <= 2;
}

Bitboard slide_attacks(PieceType pt, Square s, Bitboard occupied) {
    static constexpr int rook_dirs[4] = {8, -8, 1, -1};
    static constexpr int bishop_dirs[4] = {9, -7, -9, 7};
    const int* dirs = pt == ROOK ? rook_dirs : bishop_dirs;
    Bitboard attacks = 0;
    for (int i = 0; i < 4; ++i) {
        Square sq = s;
        while (safe_step(sq, dirs[i])) {
            sq += dirs[i];
            attacks |= square_bb(sq);
            if (occupied & square_bb(sq)) break;
        }
    }
    return attacks;
}

// The seeds of the candidate generator, by rank of the square; they decide
// which multipliers the search finds, so they are part of the table layout.
constexpr uint64_t MAGIC_SEEDS[8] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};

}  // namespace

void init_slider_magics(PieceType pt, Bitboard* table, SliderMagic* records) {
    static Bitboard occupancy[4096], reference[4096];
    static int32_t attempt[4096];
    std::fill(std::begin(attempt), std::end(attempt), 0);
    [[maybe_unused]] int32_t counter = 0;  // only the magic search counts attempts
    int previous_size = 0;

    for (Square s = 0; s < 64; ++s) {
        SliderMagic& m = records[s];
        const Bitboard edges = ((RANK_1_BB | RANK_8_BB) & ~rank_bb(rank_of(s))) |
                               ((FILE_A_BB | FILE_H_BB) & ~file_bb(file_of(s)));
        m.mask = slide_attacks(pt, s, 0) & ~edges;
        m.shift = uint32_t(64 - popcount(m.mask));
        m.attacks = s == 0 ? table : records[s - 1].attacks + previous_size;
        m.magic = 0;

        // Every subset of the mask, by the carry-rippler walk starting at the empty set.
        int size = 0;
        Bitboard b = 0;
        do {
            occupancy[size] = b;
            reference[size] = slide_attacks(pt, s, b);
            ++size;
            b = (b - m.mask) & m.mask;
        } while (b);
        previous_size = size;

#ifdef USE_PEXT
        for (int i = 0; i < size; ++i) m.attacks[_pext_u64(occupancy[i], m.mask)] = reference[i];
#else
        Xorshift64Star rng(MAGIC_SEEDS[rank_of(s)]);
        for (int i = 0; i < size;) {
            uint64_t candidate;
            do candidate = rng.sparse();
            while (popcount((m.mask * candidate) >> 56) < 6);
            m.magic = candidate;

            // Entries stamped with an older attempt count as empty, so the
            // block needs no clearing between failed candidates.
            ++counter;
            for (i = 0; i < size; ++i) {
                const unsigned idx = m.index(occupancy[i]);
                if (attempt[idx] < counter) {
                    attempt[idx] = counter;
                    m.attacks[idx] = reference[i];
                } else if (m.attacks[idx] != reference[i])
                    break;
            }
        }
#endif
    }
}

void init_bitboard_tables() {
    for (Square s1 = 0; s1 < 64; ++s1)
        for (Square s2 = 0; s2 < 64; ++s2)
            square_distance[s1][s2] =
                uint8_t(std::max(std::abs(file_of(s1) - file_of(s2)), std::abs(rank_of(s1) - rank_of(s2))));

    init_slider_magics(ROOK, rook_attack_table, rook_magics);
    init_slider_magics(BISHOP, bishop_attack_table, bishop_magics);

    for (Square s1 = 0; s1 < 64; ++s1) {
        const Bitboard b = square_bb(s1);
        pawn_attacks[WHITE][s1] = ((b << 9) & NOT_FILE_A_BB) | ((b << 7) & NOT_FILE_H_BB);
        pawn_attacks[BLACK][s1] = ((b >> 9) & NOT_FILE_H_BB) | ((b >> 7) & NOT_FILE_A_BB);

        for (int step : {-9, -8, -7, -1, 1, 7, 8, 9})
            if (safe_step(s1, step)) empty_board_attacks[KING][s1] |= square_bb(s1 + step);
        for (int step : {-17, -15, -10, -6, 6, 10, 15, 17})
            if (safe_step(s1, step)) empty_board_attacks[KNIGHT][s1] |= square_bb(s1 + step);

        empty_board_attacks[BISHOP][s1] = piece_attacks<BISHOP>(s1, 0);
        empty_board_attacks[ROOK][s1] = piece_attacks<ROOK>(s1, 0);
        empty_board_attacks[QUEEN][s1] = empty_board_attacks[BISHOP][s1] | empty_board_attacks[ROOK][s1];
    }

    // Lines need the empty-board attacks of both ends, so they come after.
    for (Square s1 = 0; s1 < 64; ++s1) {
        for (PieceType pt : {BISHOP, ROOK})
            for (Square s2 = 0; s2 < 64; ++s2) {
                if (empty_board_attacks[pt][s1] & square_bb(s2)) {
                    line_through[s1][s2] = (empty_board_attacks[pt][s1] & empty_board_attacks[pt][s2]) |
                                           square_bb(s1) | square_bb(s2);
                    between_squares[s1][s2] =
                        piece_attacks(pt, s1, square_bb(s2)) & piece_attacks(pt, s2, square_bb(s1));
                }
                between_squares[s1][s2] |= square_bb(s2);
            }
    }
}

}  // namespace Tavrek
