// The per-ply record of a search and the frame stack that holds it.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/types.h"
#include "search/history.h"

namespace Tavrek {

// A node at frame fr reads fr-1 .. fr-6 and writes fr, fr+1 and fr+2.
struct SearchFrame {
    Move* pv;                          // PV kinds: the node's 0-terminated line buffer
    PieceSquareHistory* continuation;  // sub-table of the move made at this ply
    int32_t ply;
    Move current_move;   // 0 none, MOVE_NULL the null move
    Move excluded_move;  // left out by a singular-extension search
    Move killers[2];
    Value static_eval;  // NO_SCORE when in check
    int32_t stat_score;
    int32_t move_count;
    bool in_check;
    bool tt_pv;
    bool tt_hit;
    int32_t double_extensions;
    int32_t cutoff_count;
};

// The frames of one search: 7 guard frames, the root frame and 248 beyond.
// Lives on the search thread's own stack.
struct SearchStack {
    static constexpr int GUARDS = 7;
    static constexpr int SIZE = 256;

    SearchFrame frames[SIZE];
    Move root_pv[MAX_SEARCH_PLY + 1];

    // Guard frames have no static value; every frame from the root on knows
    // its ply. Frames past root + 2 are written by their parents before they
    // are read; zeroing them too keeps a stale field from ever reaching a
    // search, and every frame points at the sentinel sub-table until a move
    // is made from it.
    SearchFrame* init(HistoryTables& h) {
        std::memset(static_cast<void*>(frames), 0, sizeof frames);
        for (int i = 0; i < SIZE; ++i) frames[i].continuation = h.sentinel();
        for (int i = 0; i < GUARDS; ++i) frames[i].static_eval = NO_SCORE;
        for (int i = GUARDS; i < SIZE; ++i) frames[i].ply = i - GUARDS;
        root_pv[0] = MOVE_NONE;
        frames[GUARDS].pv = root_pv;
        return &frames[GUARDS];
    }
};

}  // namespace Tavrek
