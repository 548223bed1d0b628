// How good a stored move looks: its count mixed with the trend of the
// stored values along the best stored continuation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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

struct RatedEntry {
    const ExperienceEntry* entry;
    int32_t quality;
};

// Best quality first; entries of equal quality keep their chain order.
inline void sort_best_first(std::vector<RatedEntry>& rated) {
    std::stable_sort(rated.begin(), rated.end(),
                     [](const RatedEntry& a, const RatedEntry& b) { return a.quality > b.quality; });
}

}  // namespace Tavrek::Experience
