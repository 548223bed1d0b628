// Command lines from standard input, and the wait for an idle search that
// keeps "stop", "quit" and "ponderhit" working while it waits.
#pragma once

#include <string>

namespace Tavrek {

// The next command line: first the lines read ahead while waiting for a
// search, then standard input. A trailing "\r" is removed. False at the end of
// input (or on a stream error).
bool read_command_line(std::string& line);

// Blocks until the main search thread is idle. Meanwhile the input is read
// here, whatever the search's limits, and every line is kept, in order, for
// the command loop to run afterwards. A "stop" or "ponderhit" acts on every
// search that the lines before it start: at once on the search waited for,
// on the search of every later wait while it is still queued, and again when
// the loop reaches it. After a "quit" no wait lets a search run on. The end of input is kept after the lines
// before it: the searches they start run to their limits, and one that only input could end is stopped.
void wait_for_idle_search();

// For the benchmark, which reads no input while it runs: waits until the
// search is idle; a search that would never end by itself is stopped first.
void finish_search_without_input();

// The same for the one-shot command line and shut-down, where no later input
// can stop a search: a search whose only limit is a mate, which runs without
// end when there is none, is stopped as well.
void finish_search_at_exit();

// "stop" / "quit": raise the pool's stop flag. "ponderhit": the pondering
// search goes on as a normal one.
void request_stop();
void ponder_hit();

}  // namespace Tavrek
