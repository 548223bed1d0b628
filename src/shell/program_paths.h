// Where the program lives and was started from, and the path helpers that the
// experience code and the network loader use. Written once at start-up.
#pragma once

#include <string>

namespace Tavrek {

// The start path up to its last separator; empty when it holds none.
extern std::string engine_directory;
// The current directory at start-up; empty when it cannot be read.
extern std::string working_directory;
// The directory of the executable with a trailing separator.
extern std::string binary_directory;

// Sets engine_directory from the start path (argv[0]).
void set_engine_directory(const std::string& start_path);

// Sets working_directory and binary_directory. `executable_path` is the
// resolved path of the running executable when the system can tell it (empty
// otherwise); without it the directory is taken from the start path, and a
// bare program name means the working directory.
void setup_program_paths(const std::string& start_path, const std::string& current_directory,
                         const std::string& executable_path);

// A plain file name is placed in engine_directory; a name with a directory
// part, or any name when engine_directory is empty, is returned unchanged.
std::string resolve_engine_path(const std::string& name);

// Drops one pair of enclosing double quotes or apostrophes.
std::string unquote(const std::string& text);

}  // namespace Tavrek
