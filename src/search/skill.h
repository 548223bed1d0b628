// Weakened play: the search is unchanged, only the choice of the move played
// adds an error that grows as the level falls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "search/limits.h"
#include "search/root_candidate.h"

namespace Tavrek {

// "UCI_Elo" as a level in [0, 19].
double skill_level_from_elo(int32_t elo);

struct SkillLevel {
    double level = 20.0;  // 0..20; below 20 the choice is weakened
    Move best = MOVE_NONE;

    static SkillLevel from_settings(const SearchSettings& s);
    bool enabled() const { return level < 20.0; }

    // Chooses among the first `line_count` candidates (sorted best first),
    // stores the choice in `best` and returns it. The first form draws from
    // the process's one generator; the second from the given state.
    Move pick_move(const RootCandidates& rm, size_t line_count);
    Move pick_move(const RootCandidates& rm, size_t line_count, uint64_t& rng_state);
};

}  // namespace Tavrek
