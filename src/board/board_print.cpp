// The board picture.
#include "board/board_print.h"

#include <iomanip>

#include "board/bitboard.h"

namespace Tavrek {

std::ostream& print_board(std::ostream& os, const Position& pos) {
    static constexpr const char* separator = "\n +---+---+---+---+---+---+---+---+\n";
    os << separator;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file)
            os << " | " << PIECE_LETTERS[pos.piece_on(make_square(file, rank))];
        os << " | " << (rank + 1) << separator;
    }
    os << "   a   b   c   d   e   f   g   h\n";
    os << "\nFen: " << pos.to_fen();
    os << "\nKey: " << std::hex << std::uppercase << std::setfill('0') << std::setw(16)
       << pos.rule50_adjusted_key() << std::dec << std::nouppercase << std::setfill(' ');
    os << "\nCheckers: ";
    for (Bitboard b = pos.checkers(); b;) {
        const Square s = pop_lsb(b);
        os << char('a' + file_of(s)) << char('1' + rank_of(s)) << " ";
    }
    // The tablebase lines (WDL and DTZ of positions within the registered
    // tables' piece count and without castling rights) follow here once the
    // tablebase prober is part of the engine.
    return os;
}

}  // namespace Tavrek
