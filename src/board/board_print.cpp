// The board picture.
#include "board/board_print.h"

#include <iomanip>

#include "board/bitboard.h"

namespace Tavrek {

// Prints the ranks from the eighth down to the first, then facts read straight from the position.
// Tablebase values come last, from a second position rebuilt from the FEN, so the caller's
// position is never moved on. The stream's settings outlive each insertion, so the key line puts
// base, case and fill back by hand.
std::ostream& print_board(std::ostream& os, const Position& pos, const TablebaseProbes* tablebases) {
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
    // A null pointer skips the probes, and so does any castling right or a piece count above the
    // largest table.
    if (tablebases && pos.count_all() <= tablebases->max_pieces && !pos.castling_rights()) {
        // The probes make moves: they get a copy with a record of its own.
        PositionState st;
        // It keeps using st, so st is declared first and destroyed last.
        Position probed;
        probed.set_from_fen(pos.to_fen(), pos.is_chess960(), &st, pos.owner());
        int32_t wdl_status = 1, dtz_status = 1;
        const int32_t wdl = tablebases->wdl(probed, &wdl_status);
        const int32_t dtz = tablebases->dtz(probed, &dtz_status);
        os << "\nTablebases WDL: " << std::setw(4) << wdl << " (" << wdl_status << ")"
           << "\nTablebases DTZ: " << std::setw(4) << dtz << " (" << dtz_status << ")";
    }
    return os;
}

}  // namespace Tavrek
