// The network value of a position.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace Tavrek::Eval::NNUE {

// Network value for the side to move, in internal units; brings the
// accumulators up to date first. complexity, when given, receives
// |psqt - positional| >> 4.
int32_t score_position(const Position& pos, int32_t* complexity = nullptr);

}  // namespace Tavrek::Eval::NNUE
