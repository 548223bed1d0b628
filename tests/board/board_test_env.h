// Shared set-up of the board tests: the tables are built once per process.
#pragma once

#include <string>

#include "board/position.h"

namespace Tavrek::Testing {

// Builds the attack, key and repetition tables on first use.
void init_board_tables();

// A position with its own state list, set from FEN.
struct TestPosition {
    StateList states{1};
    Position pos;
    explicit TestPosition(const std::string& fen, bool chess960 = false) {
        init_board_tables();
        pos.set_from_fen(fen, chess960, &states.back(), nullptr);
    }
    // Plays a move given as UCI text; false when it is not legal.
    bool play(std::string text);
};

constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

}  // namespace Tavrek::Testing
