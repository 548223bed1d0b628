// State of the running search that the control code shares with the node
// searches and the "info" line.
#pragma once

#include <cstdint>

namespace Tavrek {

// "Tactical" while "MultiPV" is 1, else 0; the "info" line shows one line
// while it is non-zero. Set at the search start, read-only while it runs.
extern int32_t tactical_mode;
// The "Variety" option of the running search.
extern bool variety_mode;
// Whether the tablebases ranked the root moves of the running search.
extern bool root_ranked_by_tablebases;

// Search time so far: the pool's node total with "nodestime", else
// milliseconds since the search start.
int64_t search_elapsed();

// True while the running search may only end on "stop" or "ponderhit"
// ("go infinite", or pondering): a limit or a found mate then ends the
// thinking but not the search, and "bestmove" waits.
bool search_waits_for_gui();

}  // namespace Tavrek
