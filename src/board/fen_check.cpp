// FEN validation. The reader mirrors Position::set_from_fen character by
// character, so that text accepted here is read there exactly as checked.
#include "board/fen_check.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"
#include "platform/terminal.h"

namespace Tavrek {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string invalid(const std::string& what) { return "Invalid FEN: " + what; }

const char* colour_name(Color c) { return c == WHITE ? "white" : "black"; }

bool all_blank_from(const std::string& s, size_t i) {
    return std::all_of(s.begin() + std::min(i, s.size()), s.end(), is_blank);
}

// How many bytes the UTF-8 sequence that starts with `lead` has; 1 for a byte
// that starts none (ASCII, a continuation byte, or one no sequence may begin
// with).
size_t utf8_sequence_length(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 1;
}

// The refused character at text[i] as it is echoed: a UTF-8 lead byte comes
// with the continuation bytes that follow it, up to the length it announces,
// so that the reply shows the character typed and not a stray byte of it.
std::string echo_character(std::string_view text, size_t i) {
    const size_t most = utf8_sequence_length(static_cast<unsigned char>(text[i]));
    size_t n = 1;
    while (n < most && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80) ++n;
    return safe_echo(text.substr(i, n));
}

// The placement field into board[64]; "" or the fault.
std::string read_placement(const std::string& fen, size_t& i, Piece board[64]) {
    int rank = 7, file = 0;
    for (; i < fen.size() && !is_blank(fen[i]); ++i) {
        const char c = fen[i];
        const Piece piece = piece_from_letter(c);
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return invalid("rank " + std::to_string(rank + 1) + " has more than 8 files");
        } else if (c == '/') {
            if (file != 8) return invalid("rank " + std::to_string(rank + 1) + " has fewer than 8 files");
            if (--rank < 0) return invalid("more than 8 ranks");
            file = 0;
        } else if (piece != NO_PIECE) {
            if (file >= 8) return invalid("rank " + std::to_string(rank + 1) + " has more than 8 files");
            board[make_square(file++, rank)] = piece;
        } else
            return invalid("unexpected character '" + echo_character(fen, i) + "' in the piece placement");
    }
    if (rank > 0) return invalid("fewer than 8 ranks");
    if (file != 8) return invalid("rank 1 has fewer than 8 files");
    return "";
}

std::string check_material(const Piece board[64]) {
    int count[16] = {};
    for (Square s = 0; s < 64; ++s) {
        ++count[board[s]];
        if (type_of(board[s]) == PAWN && (rank_of(s) == 0 || rank_of(s) == 7))
            return invalid("pawn on the first or last rank");
    }
    for (Color c : {WHITE, BLACK}) {
        const int* n = count + 8 * c;
        const std::string side = colour_name(c);
        if (n[KING] == 0) return invalid(side + " has no king");
        if (n[KING] > 1) return invalid(side + " has more than one king");
        if (n[PAWN] + n[KNIGHT] + n[BISHOP] + n[ROOK] + n[QUEEN] + n[KING] > 16)
            return invalid(side + " has more than 16 pieces");
        if (n[PAWN] > 8) return invalid(side + " has more than 8 pawns");
        const int promoted = std::max(0, n[QUEEN] - 1) + std::max(0, n[ROOK] - 2) +
                             std::max(0, n[BISHOP] - 2) + std::max(0, n[KNIGHT] - 2);
        if (promoted > 8 - n[PAWN]) return invalid(side + " has more promoted pieces than missing pawns");
    }
    return "";
}

Color castling_colour(char letter) {
    return std::islower(static_cast<unsigned char>(letter)) ? BLACK : WHITE;
}

// The colour's king on its first rank, or SQ_NONE.
Square back_rank_king(const Piece board[64], Color col) {
    const Square back = col == WHITE ? 0 : 56;
    Square king = SQ_NONE;
    for (Square s = back; s < back + 8; ++s)
        if (board[s] == make_piece(col, KING)) king = s;
    return king;
}

// The rook of a castling letter, or SQ_NONE when the king or the rook is not
// on its square.
Square castling_rook(const Piece board[64], char letter, bool chess960) {
    const Square king = back_rank_king(board, castling_colour(letter));
    return king == SQ_NONE ? SQ_NONE : castling_rook_for_letter(board, letter, king, chess960);
}

bool is_castling_letter(char c) {
    const char up = char(std::toupper(static_cast<unsigned char>(c)));
    return up == 'K' || up == 'Q' || (up >= 'A' && up <= 'H');
}

// Where the castling field starts, or npos when the text has none; the
// fields before it are separated as fen_error requires. i is where the
// placement field ends.
size_t castling_field_start(const std::string& fen, size_t i) {
    if (i + 4 > fen.size() || !is_blank(fen[i]) || is_blank(fen[i + 1]) || !is_blank(fen[i + 2]))
        return std::string::npos;
    return i + 3;
}

// The castling field up to the next blank.
std::string read_castling(const std::string& fen, size_t& i, const Piece board[64], bool chess960) {
    const size_t start = i;
    while (i < fen.size() && !is_blank(fen[i])) ++i;
    const std::string field = fen.substr(start, i - start);
    if (field == "-") return "";

    Square wing_rook[16];  // [single right]
    std::fill(std::begin(wing_rook), std::end(wing_rook), SQ_NONE);
    for (size_t k = 0; k < field.size(); ++k) {
        const char c = field[k];
        if (!is_castling_letter(c))
            return invalid("unexpected character '" + echo_character(field, k) + "' in the castling rights");
        const Color col = castling_colour(c);
        const std::string right = std::string("castling right ") + c;
        const Square king = back_rank_king(board, col);
        if (king == SQ_NONE) return invalid(right + " without the king on its back rank");
        if (!chess960 && file_of(king) != 4) return invalid(right + " without the king on its square");
        const Square rook_sq = castling_rook_for_letter(board, c, king, chess960);
        if (rook_sq == SQ_NONE)
            return invalid(right + (chess960 ? " without its rook" : " without its rook on its corner"));

        // The same right given twice counts once; one right cannot have two rooks.
        const int wing = (col == WHITE ? WHITE_OO : BLACK_OO) << (king < rook_sq ? 0 : 1);
        if (wing_rook[wing] != SQ_NONE && wing_rook[wing] != rook_sq)
            return invalid(right + " names a second rook for a right already given");
        wing_rook[wing] = rook_sq;
    }
    return "";
}

// A word the reader takes as a counter: an optionally signed decimal number of
// any length (the reader holds its value within what the rules use).
bool is_number(const std::string& word) {
    const size_t digits = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    return word.size() > digits &&
           std::all_of(word.begin() + digits, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string drop_stale_castling_rights(std::string& fen, bool chess960) {
    Piece board[64] = {};
    size_t i = 0;
    if (!read_placement(fen, i, board).empty()) return "";
    const size_t start = castling_field_start(fen, i);
    if (start == std::string::npos) return "";
    size_t end = start;
    while (end < fen.size() && !is_blank(fen[end])) ++end;

    std::string kept, dropped;
    for (size_t k = start; k < end; ++k) {
        const char c = fen[k];
        // Other faults of the field are left for fen_error to refuse.
        if (!is_castling_letter(c) || castling_rook(board, c, chess960) != SQ_NONE)
            kept += c;
        else if (dropped.find(c) == std::string::npos)
            dropped += c;
    }
    if (!dropped.empty()) fen.replace(start, end - start, kept.empty() ? "-" : kept);
    return dropped;
}

std::string fen_error(const std::string& fen, bool chess960) {
    if (all_blank_from(fen, 0)) return invalid("empty text");

    Piece board[64] = {};
    size_t i = 0;
    if (std::string e = read_placement(fen, i, board); !e.empty()) return e;
    if (std::string e = check_material(board); !e.empty()) return e;

    // Fields are separated by exactly one blank, as the reader expects.
    ++i;
    if (i >= fen.size() || (fen[i] != 'w' && fen[i] != 'b')) return invalid("side to move must be w or b");
    ++i;

    if (!all_blank_from(fen, i)) {
        if (!is_blank(fen[i]) || is_blank(fen[i + 1]))
            return invalid("fields must be separated by one blank");
        ++i;
        if (std::string e = read_castling(fen, i, board, chess960); !e.empty()) return e;
    }

    if (!all_blank_from(fen, i)) {
        if (is_blank(fen[i + 1])) return invalid("fields must be separated by one blank");
        ++i;
        const size_t start = i;
        while (i < fen.size() && !is_blank(fen[i])) ++i;
        const std::string ep = fen.substr(start, i - start);
        // A square on a rank where the side to move cannot capture is read
        // as none.
        if (ep != "-" && (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8'))
            return invalid("bad en-passant square '" + safe_echo(ep) + "'");
    }

    // Counters: the fifty-move counter, then the move number. As in the
    // reader, the first word that is no number ends them and the rest is not
    // read: an EPD line's operations follow the en-passant field. Neither
    // counter may be negative: below zero the fifty-move counter would hide
    // repetitions and scale the evaluation up instead of down.
    for (const char* counter : {"fifty-move counter", "move number"}) {
        while (i < fen.size() && is_blank(fen[i])) ++i;
        const size_t start = i;
        while (i < fen.size() && !is_blank(fen[i])) ++i;
        const std::string word = fen.substr(start, i - start);
        if (!is_number(word)) break;
        if (word[0] == '-') return invalid(std::string(counter) + " must not be negative");
    }

    // The text is now safe to read; what is left needs the attack tables.
    Position pos;
    PositionState st;
    pos.set_from_fen(fen, chess960, &st, nullptr);
    const Color them = opponent(pos.side_to_move());
    if (pos.attackers_of(pos.king_square(them)) & pos.pieces(pos.side_to_move()))
        return invalid(std::string(colour_name(them)) + " is in check but not to move");

    // Pseudo-legal lists are bounded well below this buffer by the material
    // limits above; a position whose list would not fit a move list is refused.
    ScoredMove moves[2 * MAX_MOVES];
    const ScoredMove* end =
        pos.checkers() ? generate_evasions(pos, moves) : generate_non_evasions(pos, moves);
    if (end - moves > MAX_MOVES) return invalid("more moves than a move list holds");
    return "";
}

}  // namespace Tavrek
