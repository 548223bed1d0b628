// Move text in and out.
#include "board/move_text.h"

#include <cctype>

#include "board/movegen.h"

namespace Tavrek::UCI {

namespace {

// Writes moves as coordinate text and reads text back by formatting the position's legal moves
// until one matches, so both directions share one spelling and parsing cannot return an illegal
// move.
void append_square(std::string& text, Square s) {
    text += char('a' + file_of(s));
    text += char('1' + rank_of(s));
}

}  // namespace

std::string format_move(Move m, bool chess960) {
    if (m == MOVE_NONE) return "(none)";
    if (m == MOVE_NULL) return "0000";

    const Square from = move_from(m);
    Square to = move_to(m);
    // Castling moves hold the rook's square as destination: for e1 and h1, to > from picks file 6,
    // giving e1g1.
    if (move_kind(m) == CASTLING && !chess960) to = make_square(to > from ? 6 : 2, rank_of(from));

    std::string text;
    append_square(text, from);
    append_square(text, to);
    if (move_kind(m) == PROMOTION) text += "nbrq"[promotion_type(m) - KNIGHT];
    return text;
}

Move parse_move(const Position& pos, std::string& text) {
    if (text.size() == 5) text[4] = char(std::tolower(static_cast<unsigned char>(text[4])));
    for (const ScoredMove& sm : MoveList(pos))
        if (format_move(sm.move, pos.is_chess960()) == text) return sm.move;
    return MOVE_NONE;
}

}  // namespace Tavrek::UCI
