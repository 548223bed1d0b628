// When learning stops for the rest of a game.
#pragma once

#include <atomic>

#include "board/types.h"

namespace Tavrek::Experience {

// While set, the learning update adds nothing. Set by the pause rule; cleared
// by a new game and by setting up the start position. Atomic: "position"
// clears it while a search may be running.
extern std::atomic<bool> learning_paused;

// Whether a game has been decided, run long or come near its end: after ply
// 200; with a score (not NO_SCORE) beyond 520 either way, or of at most 51
// after ply 120; or with 8 pieces or fewer on the board.
bool learning_pause_due(int game_ply, Value score, int pieces);

}  // namespace Tavrek::Experience
