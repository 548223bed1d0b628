// The board tables the network tests need, built once per process.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"

namespace Tavrek::Test {

inline void init_board_tables() {
    static const bool done = [] {
        init_bitboard_tables();
        init_position_keys();
        return true;
    }();
    (void)done;
}

}  // namespace Tavrek::Test
