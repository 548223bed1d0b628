// The shell's side of the experience store: what the store reads of the
// option table, and the listings "exp" and "expex".
#pragma once

#include <ostream>

#include "board/board_print.h"
#include "board/position.h"

namespace Tavrek {

// Start-up, before the first Experience::init: lets the store read
// "Experience Readonly" and resolve file names as the engine does.
void connect_experience_options();

// Experience::init with the current "Experience Enabled" and "Experience File".
void apply_experience_options();

// "exp" (plain) and "expex" (extended): waits for the search to end and for a
// running load, then lists the stored moves of the position under the output
// lock, best first.
void show_experience(Position& pos, bool extended);

// The listing itself: the board (with its tablebase lines when probes are
// given), then "Experience: " and one line per stored move, rated with the
// given "Experience Book Eval Importance".
void write_experience_listing(std::ostream& os, Position& pos, bool extended, int importance,
                              const TablebaseProbes* tablebases = nullptr);

}  // namespace Tavrek
