// "go" and the command loop's side of a running search.
#pragma once

#include <istream>
#include <memory>
#include <sstream>

#include "board/position.h"
#include "search/limits.h"

namespace Tavrek {

struct GoCommand {
    SearchLimits limits;
    bool ponder = false;
};

// Reads the words of a "go" line (after "go"). A number that cannot be read
// is stored as 0 and ends the reading; "searchmoves" takes every remaining word.
GoCommand parse_go(Position& pos, std::istream& is);

// The option values a search runs with, read from the option table.
SearchSettings read_search_settings();

// "go": reads the limits, waits for a running search to end (reading "stop"
// and "quit" meanwhile) and starts the search; returns at once. The state
// list is handed to the search, leaving the caller without one.
void handle_go(Position& pos, std::istringstream& is, std::unique_ptr<StateList>& states);

// "go" after a refused "position": one "info string " line and "bestmove
// (none)", without searching the board the interface did not set.
void answer_go_without_position();

}  // namespace Tavrek
