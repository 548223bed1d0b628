// The one way the engine ends on an unrecoverable failure.
#pragma once

#include <string>

namespace Tavrek {

// Writes the line (plus a newline) to standard error, flushes both standard
// streams and ends the process with status 1 without running destructors, so
// it is safe from any thread, including search threads and destructors.
[[noreturn]] void fatal_exit(const std::string& line);

}  // namespace Tavrek
