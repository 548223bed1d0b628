// The move-ordering statistics of one search thread and their update rules.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "board/types.h"
#include "search/search_params.h"

namespace Tavrek {

// One sub-table of the continuation history, reached through the move made
// some plies earlier. // [piece][square] of a later move
struct PieceSquareHistory {
    int16_t entry[16][64];
    int16_t* operator[](Piece pc) { return entry[pc]; }
    const int16_t* operator[](Piece pc) const { return entry[pc]; }
};

// Gravity update: the entry moves toward limit * sign(bonus) and saturates
// there, so it never leaves 16 bits for |bonus| <= divisor.
template <int Limit, int Divisor>
inline void apply_history_bonus(int16_t& h, int bonus) {
    h = int16_t(h + (Limit * bonus - h * std::abs(bonus)) / Divisor);
}

inline void update_main_history(int16_t& h, int bonus) {
    apply_history_bonus<Search::MAIN_HISTORY_LIMIT, Search::MAIN_HISTORY_DIVISOR>(h, bonus);
}
inline void update_continuation_entry(int16_t& h, int bonus) {
    apply_history_bonus<Search::CONTINUATION_LIMIT, Search::CONTINUATION_DIVISOR>(h, bonus);
}
inline void update_pawn_history(int16_t& h, int bonus) {
    apply_history_bonus<Search::PAWN_HISTORY_LIMIT, Search::PAWN_HISTORY_DIVISOR>(h, bonus);
}
inline void update_capture_history(int16_t& h, int bonus) {
    apply_history_bonus<Search::CAPTURE_HISTORY_LIMIT, Search::CAPTURE_HISTORY_DIVISOR>(h, bonus);
}

constexpr int PAWN_HISTORY_SIZE = 512;
inline int pawn_index(const Position& pos) { return int(pos.pawn_key() & (PAWN_HISTORY_SIZE - 1)); }
constexpr int CONTINUATION_START = -71;

// The five tables of a thread; written only by that thread during a search.
struct HistoryTables {
    Move counter_moves[16][64];                             // [piece on prev. destination][prev. destination]
    int16_t main_history[2][4096];                          // [side to move][from * 64 + to]
    int16_t capture_history[16][64][8];                     // [moved piece][destination][captured type]
    PieceSquareHistory continuation_history[2][2][16][64];  // [in check][capture stage][piece][destination]
    int16_t pawn_history[PAWN_HISTORY_SIZE][16][64];        // [pawn key & 511][moved piece][destination]

    // The start values of a new game.
    void clear();

    // The guard frames below the root and the null move point here. No move
    // has piece 0, so the sentinel is read but never written.
    PieceSquareHistory* sentinel() { return &continuation_history[0][0][NO_PIECE][0]; }
};

}  // namespace Tavrek
