// "bench": searches a list of positions with one limit and reports the total
// time, nodes and speed on standard error.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace Tavrek {

// The built-in list: FENs (some followed by "moves ...") and "setoption"
// lines. Filled once by init_bench_defaults before the command loop starts.
extern std::vector<std::string> bench_defaults;
void init_bench_defaults();

// The command lines "bench" runs for the words in `args` (hash size, thread
// count, limit, source, limit type; a missing word and every word after it
// take their defaults). `current_fen` is the source "current". A file source
// that cannot be opened ends the process with "Unable to open file <name>".
std::vector<std::string> bench_commands(std::istream& args, const std::string& current_fen);

}  // namespace Tavrek
