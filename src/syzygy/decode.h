// From a position to the value its table stores: the index encoding of the
// pieces and the decompression of the value at that index.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "syzygy/tables.h"

namespace Tavrek::Syzygy {

// The value stored at index idx of a subtable (0..4095); -1 when the data
// fails a check (a read outside the view, a block or symbol out of range).
int32_t decode_value(const PackedSubtable& d, uint64_t idx, const unsigned char* end);

// The outcome a mapped WDL table stores for the position. A decoded value
// outside the outcomes sets the status to Failed and reports the table.
WdlOutcome probe_table(const Position& pos, WdlTable& table, TBProbeStatus* status);

// The distance a mapped DTZ table stores for the position, whose outcome
// is wdl (not a draw): one more than the stored value, doubled where the
// table stores moves rather than plies. Sets the status to OtherSideStored
// (result 0) when the table holds only the other side to move, to Failed
// when the data fails a check.
int32_t probe_table(const Position& pos, DtzTable& table, WdlOutcome wdl, TBProbeStatus* status);

}  // namespace Tavrek::Syzygy
