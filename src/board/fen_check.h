// Validation of FEN text that comes from outside the engine ("position fen",
// bench files, game records). Position::set_from_fen reads leniently and
// trusts its input; text must pass this check first.
#pragma once

#include <string>

namespace Tavrek {

// "" when the text describes a position that is safe to set up, otherwise one
// short description beginning "Invalid FEN: " (for example "Invalid FEN:
// black has no king"). Needs the board tables (init_bitboard_tables,
// init_position_keys).
std::string fen_error(const std::string& fen, bool chess960);

// Interfaces and position files often carry stale castling letters: this
// removes every letter whose king or rook is not on its square (in standard
// chess the king on its e-file square and the rook on its corner) and returns
// the letters removed, each once, "" when none. A field left empty becomes
// "-". Text with other faults is left for fen_error to refuse.
std::string drop_stale_castling_rights(std::string& fen, bool chess960);

}  // namespace Tavrek
