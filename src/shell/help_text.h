// Fixed texts of the command loop: the help text and the build description.
#pragma once

#include <string>

namespace Tavrek {

extern const char* const HELP_TEXT;

// Compiler, architecture and instruction-set words of this build.
std::string compiler_info_text();

}  // namespace Tavrek
