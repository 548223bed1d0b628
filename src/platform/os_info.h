// The name of the operating system the engine runs on.
#pragma once

#include <string>

namespace Tavrek {

// Kernel name and release as uname reports them, e.g. "Linux 6.1.0-18-amd64";
// empty when uname fails.
std::string os_name();

}  // namespace Tavrek
