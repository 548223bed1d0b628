// The two questions the tables answer about a position: its outcome with
// best play (WDL) and its distance to the next capture, pawn move or mate
// (DTZ). Captures, and for DTZ pawn moves, are resolved by a short search
// of their own; the tables answer the rest.
#pragma once

#include <cstdint>

#include "board/board_print.h"
#include "board/position.h"
#include "syzygy/tables.h"

namespace Tavrek::Syzygy {

// [outcome + 2] the DTZ of a position whose best move zeroes the counter.
constexpr int32_t wdl_to_dtz[5] = {-1, -101, 0, 101, 1};

// The outcome for the side to move. The caller sets *status to Ok first;
// on return it is Ok or ZeroingBestMove, or Failed with the result Draw.
// The position is changed during the call and restored; it must belong to
// the calling thread.
WdlOutcome wdl_score(Position& pos, TBProbeStatus* status);

// Plies to the next zeroing move or mate: positive when the side to move
// wins, negative when it loses, 0 for a draw; cursed wins and blessed losses
// lie beyond 100. Sets *status itself (as wdl_score; 0 when Failed).
int32_t dtz_score(Position& pos, TBProbeStatus* status);

// A probe whose status is held as a plain int, as the board printout and the
// search's hooks hold it.
template <auto Probe>
int32_t probe_with_int_status(Position& pos, int32_t* status) {
    TBProbeStatus s = TBProbeStatus(*status);
    const int32_t v = Probe(pos, &s);
    *status = s;
    return v;
}

// Mate for the side to move.
bool is_checkmated(const Position& pos);

// The probes in the form the board printout takes, with the piece count of
// the largest registered table.
TablebaseProbes board_printout_probes();

}  // namespace Tavrek::Syzygy
