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
// here, whatever the search's limits: "stop" and "quit" stop it, "ponderhit"
// turns a pondering search into a normal one, and every other line (and
// "quit" itself) is kept, in order, for the command loop to run afterwards.
// The end of input counts as "quit".
void wait_for_idle_search();

// Like wait_for_idle_search, for the one-shot command line and shut-down:
// input is not read; a search that would never end by itself is stopped.
void finish_search_without_input();

// "stop" / "quit": raise the pool's stop flag. "ponderhit": the pondering
// search goes on as a normal one.
void request_stop();
void ponder_hit();

}  // namespace Tavrek
