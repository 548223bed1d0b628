// The text picture of a position shown by the "d" command.
#pragma once

#include <cstdint>
#include <ostream>

#include "board/position.h"

namespace Tavrek {

// The board core knows no tablebases: a caller that can probe them hands in
// its two probes (each takes a status that starts at 1 and returns the
// result) and the piece count of the largest table they cover.
struct TablebaseProbes {
    int max_pieces;
    int32_t (*wdl)(Position& pos, int32_t* status);
    int32_t (*dtz)(Position& pos, int32_t* status);
};

// Writes the board, FEN, key and checkers, then, with tablebases that cover
// the position, its WDL and DTZ lines; no final newline (the caller, who
// holds the output lock, ends the line). Returns the stream.
std::ostream& print_board(std::ostream& os, const Position& pos, const TablebaseProbes* tablebases = nullptr);

}  // namespace Tavrek
