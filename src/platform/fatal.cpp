/*
 * Flushes standard output before the error line, then C stdio, since _Exit may flush nothing.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Tavrek {

void fatal_exit(const std::string& line) {
    std::cout.flush();
    std::cerr << line << std::endl;
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace Tavrek
