// The engine's life: start-up in its fixed order, the command loop, shut-down.
#pragma once

namespace Tavrek {

// Runs the whole program; returns the process exit status.
int run_engine(int argc, char* argv[]);

}  // namespace Tavrek
