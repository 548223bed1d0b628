// The position key that Polyglot opening books are indexed by. It comes from
// the format's own published table, not from the engine's Zobrist keys, so
// that book files written by any program can be read.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace Tavrek {

// The Polyglot key of the position. The en-passant file counts only when the
// position holds an en-passant square, which the board sets only when an
// enemy pawn stands next to the pawn that made the double step, as the book
// format requires.
Key polyglot_key(const Position& pos);

}  // namespace Tavrek
