// Shared set-up of the search tests: board tables and the default network,
// built once per process.
#pragma once

#include <mutex>

#include "board/board_test_env.h"
#include "nnue/network.h"

namespace Tavrek::Testing {

inline void init_search_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_board_tables();
        Eval::NNUE::init("", "");
    });
}

}  // namespace Tavrek::Testing
