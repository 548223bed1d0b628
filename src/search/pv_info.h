// The "info ... pv ..." lines of a search.
#pragma once

#include <string>

#include "board/position.h"

namespace Tavrek {

namespace UCI {

// The "info" text for the search thread that owns `pos`: one line per shown
// principal variation, separated by "\n", without a final newline.
std::string format_pv_info(const Position& pos, int depth);

}  // namespace UCI

// format_pv_info and an end of line, written under the output lock.
void print_pv_info(const Position& pos, int depth);

}  // namespace Tavrek
