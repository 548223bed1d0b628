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
// take their defaults). `current_fen` is the source "current". A file source
// that cannot be opened or is no regular file (a folder, a pipe, a device)
// ends the process with "Unable to open file <name>".
std::vector<std::string> bench_commands(std::istream& args, const std::string& current_fen);

// Runs the commands on the loop's position and state list (left as the last
// command set them), one search at a time, and reports on standard error.
void run_benchmark(Position& pos, std::istream& args, std::unique_ptr<StateList>& states);

}  // namespace Tavrek
