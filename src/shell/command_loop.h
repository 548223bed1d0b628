// The UCI front end: reads commands and hands each to its handler.
#pragma once

#include <memory>
#include <sstream>

#include "board/position.h"

namespace Tavrek {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr Key START_POSITION_KEY = 0xb4d30cd15a43432dULL;

// Runs until "quit" or the end of input; with program arguments, runs the
// joined command line once.
void command_loop(int argc, char* argv[]);

// Makes the current main search thread the owner of a position the command
// thread keeps. A "Threads" change replaces every thread record, so a kept
// position must not go on pointing at the one it was set up with.
void own_by_main_thread(Position& pos);

enum class PositionCommand { Set, Refused, Ignored };

// "position startpos|fen <fen> [moves ...]". Stale castling letters are
// dropped with one "info string " line; an invalid FEN, or a move list whose
// states do not fit in memory, prints one "info string " line and leaves the
// position and its states unchanged (Refused). Ignored: neither "startpos"
// nor "fen" followed the word.
PositionCommand handle_position(Position& pos, std::istringstream& is, std::unique_ptr<StateList>& states);

}  // namespace Tavrek
