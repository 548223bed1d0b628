// Interim definitions of the three thread operations that the search control
// defines in its own files (iterative deepening, the main search, limit
// polling). They let the pool be built, resized and tested before those land;
// the search control's files replace this one. Until then a woken thread
// returns at once and nothing is searched.
#include "search/thread.h"

namespace Tavrek {

void Thread::search() {}
void MainThread::search() {}
void MainThread::poll_limits() { calls_count = 512; }

}  // namespace Tavrek
