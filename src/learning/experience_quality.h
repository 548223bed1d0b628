// How good a stored move looks: its count mixed with the trend of the
// stored values along the best stored continuation.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "learning/experience_entry.h"

namespace Tavrek::Experience {

struct LineQuality {
    int32_t quality = 0;
    bool draw = false;  // a position along the line is a draw
};

// Rates an entry of the position's own chain, following at most 10 plies of
// stored best moves; importance (0..10) weighs the value trend against the
// count. The position is returned as it was given. An entry whose move cannot
// be played in the position rates 0.
LineQuality line_quality(const ExperienceEntry& entry, Position& pos, int importance);

}  // namespace Tavrek::Experience
