#include "platform/terminal.h"

#include <unistd.h>

namespace Tavrek {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace Tavrek
