// "bench": searches a list of positions with one limit and reports the total
// time, nodes and speed on standard error.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"

namespace Tavrek {

// The built-in list: FENs (some followed by "moves ...") and "setoption"
// lines. Filled once by init_bench_defaults before the command loop starts.
extern std::vector<std::string> bench_defaults;
void init_bench_defaults();

// The command lines "bench" runs for the words in `args` (hash size, thread
// count, limit, source, limit type; a missing word and every word after it
// take their defaults). `current_fen` is the source "current"; it is empty
// when no valid position is set, and the source then gives the search alone,
// to be answered as "go" answers without a position. A file source that
// cannot be opened or is no regular file (a folder, a pipe, a device) ends
// the process with "Unable to open file <name>".
std::vector<std::string> bench_commands(std::istream& args, const std::string& current_fen);

// Runs the commands on the loop's position and state list (left as the last
// command set them), one search at a time, and reports on standard error.
// `position_set` is the loop's flag of a valid position: the run starts from
// it and leaves it as its last "position" command did, so that a later "go"
// searches what the run left, or refuses as it would have before.
void run_benchmark(Position& pos, std::istream& args, std::unique_ptr<StateList>& states, bool& position_set);

}  // namespace Tavrek
