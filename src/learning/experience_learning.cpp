/*
 * Holds the switch that suspends learning and the stateless test of ply, score and material behind
 * it.
 */
#include "learning/experience_learning.h"

#include <cstdlib>

namespace Tavrek::Experience {

std::atomic<bool> learning_paused{false};

bool learning_pause_due(int game_ply, Value score, int pieces) {
    if (game_ply > 200 || pieces <= 8) return true;
    // The late-game bound is one-sided: at ply 130 a score of -300 pauses learning, one of 60 does
    // not.
    return score != NO_SCORE && (std::abs(score) > 520 || (game_ply > 120 && score <= 51));
}

}  // namespace Tavrek::Experience
