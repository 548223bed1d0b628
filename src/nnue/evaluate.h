// The static value the search uses for a position.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace Tavrek::Eval {

// The fields of the evaluating search thread that the value depends on. A
// search thread owns one and passes it with every call; the evaluation report
// passes a zeroed one.
struct EvalContext {
    int32_t best_value = -32001;        // latest root result of the thread
    int32_t root_material_balance = 0;  // set at the search start
    int32_t optimism[2] = {0, 0};       // [colour]
    int32_t rating_bonus[2] = {0, 0};   // [colour]
};

// Value for the side to move, in [-DECISIVE_LIMIT, DECISIVE_LIMIT]. May bring
// the current state's accumulators up to date; changes nothing else.
Value evaluate_position(const Position& pos, const EvalContext& ctx);

}  // namespace Tavrek::Eval
