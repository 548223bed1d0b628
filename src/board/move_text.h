// Moves as UCI text: "e2e4", "e7e8q"; castling as the king's two-square move
// in standard chess and as king-takes-rook in Chess960.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

namespace Tavrek::UCI {

// "(none)" for no move, "0000" for the null move.
std::string format_move(Move m, bool chess960);

// The legal move whose text equals `text`, or MOVE_NONE. A five-character
// text has its promotion letter lower-cased in place first, so "e7e8Q" is
// accepted.
Move parse_move(const Position& pos, std::string& text);

}  // namespace Tavrek::UCI
