// The experience code's messages to the interface.
#pragma once

#include <string>

namespace Tavrek::Experience {

// Writes "info string " + text as one line under the output lock.
void print_info(const std::string& text);
// Writes the text and an end of line under the output lock: the plain
// progress text of the command-line tools.
void print_text(const std::string& text);

}  // namespace Tavrek::Experience
