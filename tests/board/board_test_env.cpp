/*
 * Builds the board tables once per process, even with several threads calling, and plays UCI moves
 * on a test position.
 */
#include "board/board_test_env.h"

#include <mutex>

#include "board/bitboard.h"
#include "board/move_text.h"

namespace Tavrek::Testing {

void init_board_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_bitboard_tables();
        init_position_keys();
    });
}

bool TestPosition::play(std::string text) {
    const Move m = UCI::parse_move(pos, text);
    if (m == MOVE_NONE) return false;
    // Added only for a legal move; each move needs its own state record.
    states.emplace_back();
    pos.make_move(m, states.back(), pos.gives_check(m));
    return true;
}

}  // namespace Tavrek::Testing
