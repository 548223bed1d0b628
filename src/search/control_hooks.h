// Where the main search thread meets the opening books and the experience
// store. Each hook answers "nothing there" until its subsystem fills it in;
// MainThread::search already applies every condition around them.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "learning/polyglot_book.h"

namespace Tavrek {

namespace ControlHooks {

// Returns once a running experience load has ended.
void wait_for_experience_load();

// Move of Polyglot book `book` (1 or 2) for the position: the best-weighted
// one when `best_move`, else a weighted-random one; none when out of book.
// The position is left as it was found.
inline Move probe_book(int book, Position& pos, bool best_move) {
    return (book == 1 ? book1 : book2).probe(pos, best_move);
}

// Whether the experience store exists and is enabled.
bool experience_enabled();

// Learning is paused after a game left the known lines.
bool learning_paused();

}  // namespace ControlHooks
}  // namespace Tavrek
