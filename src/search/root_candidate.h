// The root move list of one search thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/types.h"

namespace Tavrek {

class Position;

struct RootCandidate {
    explicit RootCandidate(Move m) : pv(1, m) {}

    Value score = -INFINITE_SCORE;           // -32001: not a best move in this iteration
    Value previous_score = -INFINITE_SCORE;  // score at the start of the iteration
    Value average_score = -INFINITE_SCORE;
    Value uci_score = -INFINITE_SCORE;  // reported score: beta or alpha after a fail high or low
    bool score_lower_bound = false;
    bool score_upper_bound = false;
    int32_t sel_depth = 0;
    int32_t tb_rank = 0;
    Value tb_score = 0;
    std::vector<Move> pv;  // pv[0] is the root move itself

    bool operator==(Move m) const { return pv[0] == m; }

    // Appends a reply from the transposition table when the line holds only
    // the root move; true when the line then holds a reply.
    bool ponder_from_table(Position& pos);
};

using RootCandidates = std::vector<RootCandidate>;

// Root candidate order: higher score first, then higher previous score.
inline bool precedes(const RootCandidate& a, const RootCandidate& b) {
    return a.score > b.score || (a.score == b.score && a.previous_score > b.previous_score);
}

// Stable sort of [first, last). Insertion sort: the ranges are short, the
// elements move cheaply, and unlike std::stable_sort it never allocates.
inline void sort_candidates(RootCandidates& rm, size_t first, size_t last) {
    for (size_t i = first + 1; i < last; ++i) {
        RootCandidate tmp = std::move(rm[i]);
        size_t j = i;
        for (; j > first && precedes(tmp, rm[j - 1]); --j) rm[j] = std::move(rm[j - 1]);
        rm[j] = std::move(tmp);
    }
}

}  // namespace Tavrek
