// Whether standard output is a terminal, and the escape sequences the
// start-up banner colours itself with there.
#pragma once

#include <string_view>

namespace Tavrek {

inline constexpr std::string_view ANSI_BRIGHT_GREEN = "\x1b[92m";
inline constexpr std::string_view ANSI_RESET = "\x1b[0m";

// True when standard output goes to a terminal, false for a pipe or a file
// (a GUI reading the engine must never receive escape bytes).
bool stdout_is_terminal();

}  // namespace Tavrek
