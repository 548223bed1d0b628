// The board tables the network tests need, built once per process, and the
// embedded default network.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"
#include "nnue/network.h"

namespace Tavrek::Test {

inline void init_board_tables() {
    static const bool done = [] {
        init_bitboard_tables();
        init_position_keys();
        return true;
    }();
    (void)done;
}

// Loads the embedded network as the current one, whatever was loaded before;
// true when it is in place.
inline bool load_default_network() {
    init_board_tables();
    Eval::NNUE::current_network_name = "None";
    Eval::NNUE::init("", "");
    return Eval::NNUE::current_network_name == Eval::NNUE::DEFAULT_NETWORK_NAME;
}

}  // namespace Tavrek::Test
