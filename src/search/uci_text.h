// Score texts of the UCI protocol: the "score" field of the "info" line and
// the win-draw-loss estimate.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

namespace Tavrek {

namespace UCI {

// "cp " + 100 * v / 328 (truncated towards zero) for ordinary values,
// "mate " + moves beyond the tablebase band, and the tablebase band itself as
// "cp " counted so that a tablebase win at the root reads cp 20000.
std::string format_score(Value v);

}  // namespace UCI

// The estimated chance, in permille, that a value v at game ply `ply` wins.
int32_t win_rate_permille(Value v, int ply);

}  // namespace Tavrek
