// The experience code's messages to the interface.
#pragma once

#include <string>

namespace Tavrek::Experience {

// Writes "info string " + text as one line under the output lock.
void print_info(const std::string& text);

}  // namespace Tavrek::Experience
