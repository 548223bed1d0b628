// The choice of the thread whose result is played when several searched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

namespace Tavrek {

// What the vote needs of one thread's first root candidate.
struct VoteEntry {
    Move move;  // pv[0]
    Value score;
    int32_t completed_depth;
    size_t pv_length;
};

// Index of the winning thread; entry 0 is the MainThread and wins ties.
// Each thread votes for its move with (score - lowest + 14) x completed depth;
// a decisive score overrides the votes.
size_t choose_best_thread(const VoteEntry* entries, size_t count);

}  // namespace Tavrek
