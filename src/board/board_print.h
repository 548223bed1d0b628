// The text picture of a position shown by the "d" command.
#pragma once

#include <ostream>

#include "board/position.h"

namespace Tavrek {

// Writes the board, FEN, key and checkers; no final newline (the caller, who
// holds the output lock, ends the line). Returns the stream.
std::ostream& print_board(std::ostream& os, const Position& pos);

}  // namespace Tavrek
