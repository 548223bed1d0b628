// Perft: the number of leaf positions of the legal move tree to a fixed depth.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace Tavrek {

// Prints one line per legal root move ("e2e4: 1234") under the output lock
// and returns the total; the caller prints the total. Depth <= 1 lists the
// moves with count 1.
uint64_t perft_root(Position& pos, int depth);

// The count below the current position for depth >= 2, printing nothing.
// The last level counts the legal replies instead of making them.
uint64_t perft_count(Position& pos, int depth);

}  // namespace Tavrek
