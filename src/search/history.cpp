// Start values of the history tables.
#include "search/history.h"

#include <algorithm>
#include <cstring>

namespace Tavrek {

void HistoryTables::clear() {
    std::memset(counter_moves, 0, sizeof counter_moves);
    std::memset(main_history, 0, sizeof main_history);
    std::memset(capture_history, 0, sizeof capture_history);
    std::memset(pawn_history, 0, sizeof pawn_history);
    // memset repeats a single byte and cannot store -71 in 16-bit entries, so the fill treats all
    // sub-tables, the sentinel included, as one flat run of int16_t.
    int16_t* first = &continuation_history[0][0][0][0].entry[0][0];
    std::fill(first, first + sizeof continuation_history / sizeof(int16_t), int16_t(CONTINUATION_START));
}

}  // namespace Tavrek
