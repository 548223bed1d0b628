// Whether standard output is a terminal, the escape sequences the start-up
// banner colours itself with there, and the form in which outside text is
// written back.
#pragma once

#include <string>
#include <string_view>

namespace Tavrek {

inline constexpr std::string_view ANSI_BRIGHT_GREEN = "\x1b[92m";
inline constexpr std::string_view ANSI_RESET = "\x1b[0m";

// True when standard output goes to a terminal, false for a pipe or a file
// (a GUI reading the engine must never receive escape bytes).
bool stdout_is_terminal();

// `text` with every control byte (below 0x20 except the tab, and 0x7f)
// written as "\x" and two lowercase hex digits, everything else as it is.
// Whatever the engine writes back of its input (a refused command, a FEN, an
// option or a file name) goes through this first: a raw escape sequence there
// would drive the terminal or the GUI log that shows it, and a raw line end
// would split one reply into two. A backslash stays as it is, so plain names
// (a Windows path too) read as typed.
std::string safe_echo(std::string_view text);

}  // namespace Tavrek
