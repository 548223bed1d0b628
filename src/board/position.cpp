// Position set-up and text: Zobrist tables, FEN in and out, the primitive
// piece operations, attackers, material positions and the colour mirror.
#include "board/position.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "board/bitboard.h"
#include "board/random.h"
#include "board/zobrist.h"

namespace Tavrek {

Key zobrist_piece_square[16][64];
Key zobrist_en_passant[8];
Key zobrist_castling[16];
Key zobrist_side;
Key zobrist_no_pawns;

void init_position_keys() {
    // The draw order is fixed: stored keys depend on it.
    Xorshift64Star rng(1070372);
    for (Color c : {WHITE, BLACK})
        for (int pt = PAWN; pt <= KING; ++pt)
            for (Square s = 0; s < 64; ++s)
                zobrist_piece_square[make_piece(c, PieceType(pt))][s] = rng.next();
    for (int f = 0; f < 8; ++f) zobrist_en_passant[f] = rng.next();
    zobrist_castling[0] = 0;
    for (int bit = 0; bit < 4; ++bit) zobrist_castling[1 << bit] = rng.next();
    for (int cr = 1; cr < 16; ++cr)
        if (cr & (cr - 1))
            for (int bit = 0; bit < 4; ++bit)
                if (cr & (1 << bit)) zobrist_castling[cr] ^= zobrist_castling[1 << bit];
    zobrist_side = rng.next();
    zobrist_no_pawns = rng.next();

    init_cuckoo_tables();
}

Key Position::rule50_adjusted_key() const { return st_->key ^ rule50_key_offset(st_->rule50); }

Bitboard Position::attackers_of(Square s, Bitboard occupied) const {
    return (pawn_attacks[WHITE][s] & pieces(BLACK, PAWN)) | (pawn_attacks[BLACK][s] & pieces(WHITE, PAWN)) |
           (empty_board_attacks[KNIGHT][s] & by_type_[KNIGHT]) |
           (piece_attacks<ROOK>(s, occupied) & pieces(ROOK, QUEEN)) |
           (piece_attacks<BISHOP>(s, occupied) & pieces(BISHOP, QUEEN)) |
           (empty_board_attacks[KING][s] & by_type_[KING]);
}

Square castling_rook_for_letter(const Piece board[64], char c, Square king_sq, bool chess960) {
    const Color col = std::islower(static_cast<unsigned char>(c)) ? BLACK : WHITE;
    const char up = char(std::toupper(static_cast<unsigned char>(c)));
    const Square back = col == WHITE ? 0 : 56;
    const Piece rook = make_piece(col, ROOK);
    if (king_sq < back || king_sq > back + 7 || board[king_sq] != make_piece(col, KING)) return SQ_NONE;

    if (!chess960) {
        // A standard right stands only for the unmoved pieces: anything else
        // would let an interface read the king's two-square step as castling
        // with a corner rook that is not there.
        const Square corner = up == 'K' || up == 'H' ? back + 7 : up == 'Q' || up == 'A' ? back : SQ_NONE;
        return file_of(king_sq) == 4 && corner != SQ_NONE && board[corner] == rook ? corner : SQ_NONE;
    }

    Square rook_sq = SQ_NONE;
    if (up == 'K') {
        for (Square s = back + 7; s >= back && rook_sq == SQ_NONE; --s)
            if (board[s] == rook) rook_sq = s;
        if (rook_sq != SQ_NONE && rook_sq < king_sq) rook_sq = SQ_NONE;
    } else if (up == 'Q') {
        for (Square s = back; s <= back + 7 && rook_sq == SQ_NONE; ++s)
            if (board[s] == rook) rook_sq = s;
        if (rook_sq != SQ_NONE && rook_sq > king_sq) rook_sq = SQ_NONE;
    } else if (up >= 'A' && up <= 'H' && board[back + (up - 'A')] == rook)
        rook_sq = back + (up - 'A');
    return rook_sq;
}

void Position::set_castling_right(Color c, Square rook_from) {
    const Square king_from = king_square(c);
    const CastlingRights cr = (c == WHITE ? WHITE_OO : BLACK_OO) << (king_from < rook_from ? 0 : 1);
    const int back = c == WHITE ? 0 : 56;
    const Square king_to = back + (cr & (WHITE_OO | BLACK_OO) ? 6 : 2);
    const Square rook_to = back + (cr & (WHITE_OO | BLACK_OO) ? 5 : 3);

    st_->castling_rights |= cr;
    castling_rights_mask_[king_from] |= cr;
    castling_rights_mask_[rook_from] |= cr;
    castling_rook_square_[cr] = rook_from;
    castling_path_[cr] = (between_squares[rook_from][rook_to] | between_squares[king_from][king_to]) &
                         ~(square_bb(king_from) | square_bb(rook_from));
}

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Far beyond any game; twice it still fits the game ply.
constexpr int MOVE_NUMBER_LIMIT = 100000000;

// Reads the next word as a counter: an optionally signed decimal number,
// held within -limit..limit so that later arithmetic on it cannot overflow.
// False, with value and i untouched, when the word is not such a number: an
// EPD line's operations stand where the counters would, and the counters
// then keep their defaults.
bool read_counter(const std::string& text, size_t& i, int limit, int& value) {
    size_t at = i;
    while (at < text.size() && is_blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const size_t digits = at;
    int n = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        n = std::min(n * 10 + (text[at] - '0'), limit);
    if (at == digits || (at < text.size() && !is_blank(text[at]))) return false;
    value = negative ? -n : n;
    i = at;
    return true;
}

}  // namespace

Position& Position::set_from_fen(const std::string& fen, bool chess960, PositionState* st,
                                 PositionOwner* owner) {
    *this = Position();
    std::memset(static_cast<void*>(st), 0, sizeof(PositionState));
    st_ = st;

    // 1. Placement, from a8; the first blank ends it.
    size_t i = 0;
    Square sq = 56;
    for (; i < fen.size() && !is_blank(fen[i]); ++i) {
        const char c = fen[i];
        const Piece piece = piece_from_letter(c);
        if (std::isdigit(static_cast<unsigned char>(c)))
            sq += c - '0';
        else if (c == '/')
            sq -= 16;
        else if (piece != NO_PIECE) {
            // Squares off the board are skipped: validated text never has them.
            if (sq >= 0 && sq < 64 && board_[sq] == NO_PIECE) put_piece(piece, sq);
            ++sq;
        }
    }
    ++i;  // the blank that ended the field

    // 2. Side to move, then its separator.
    side_to_move_ = i < fen.size() && fen[i] == 'w' ? WHITE : BLACK;
    i += 2;

    // 3. Castling rights. A letter that names no rook for the king is
    // skipped (validated text has none); a letter given twice adds nothing.
    for (; i < fen.size() && !is_blank(fen[i]); ++i) {
        const char c = fen[i];
        const Color col = std::islower(static_cast<unsigned char>(c)) ? BLACK : WHITE;
        if (!pieces(col, KING)) continue;
        const Square rook_sq = castling_rook_for_letter(board_, c, king_square(col), chess960);
        if (rook_sq != SQ_NONE) set_castling_right(col, rook_sq);
    }
    ++i;

    // 4. En passant: kept only when a capture there is possible at all.
    st_->en_passant = SQ_NONE;
    if (i < fen.size() && fen[i] >= 'a' && fen[i] <= 'h') {
        const int file = fen[i++] - 'a';
        const char rank = i < fen.size() ? fen[i++] : '\0';
        const Color us = side_to_move_, them = opponent(us);
        if (rank == (us == WHITE ? '6' : '3')) {
            const Square ep = make_square(file, us == WHITE ? 5 : 2);
            const int up = us == WHITE ? 8 : -8;
            if ((pawn_attacks[them][ep] & pieces(us, PAWN)) && (pieces(them, PAWN) & square_bb(ep - up)) &&
                !(pieces() & (square_bb(ep) | square_bb(ep + up))))
                st_->en_passant = ep;
        }
    } else if (i < fen.size())
        ++i;

    // 5. Counters. The first word that is no number ends them, and nothing
    // after them is read; a move number not given reads as 0, which gives the
    // game ply of move 1.
    int rule50 = 0, full_move = 0;
    if (read_counter(fen, i, RULE50_LIMIT, rule50)) read_counter(fen, i, MOVE_NUMBER_LIMIT, full_move);
    st_->rule50 = rule50;
    game_ply_ = std::max(0, 2 * (full_move - 1)) + (side_to_move_ == BLACK);

    chess960_ = chess960;
    owner_ = owner;
    set_state_keys();
    return *this;
}

// Recomputes the keys, material and check data of the current state from the board.
void Position::set_state_keys() {
    PositionState* st = st_;
    st->key = st->material_key = 0;
    st->pawn_key = zobrist_no_pawns;
    st->non_pawn_material[WHITE] = st->non_pawn_material[BLACK] = 0;
    st->checkers = attackers_of(king_square(side_to_move_)) & pieces(opponent(side_to_move_));
    update_check_info();

    for (Bitboard b = pieces(); b;) {
        const Square s = pop_lsb(b);
        const Piece pc = board_[s];
        st->key ^= zobrist_piece_square[pc][s];
        if (type_of(pc) == PAWN)
            st->pawn_key ^= zobrist_piece_square[pc][s];
        else if (type_of(pc) != KING)
            st->non_pawn_material[color_of(pc)] += piece_value[type_of(pc)];
    }
    if (st->en_passant != SQ_NONE) st->key ^= zobrist_en_passant[file_of(st->en_passant)];
    if (side_to_move_ == BLACK) st->key ^= zobrist_side;
    st->key ^= zobrist_castling[st->castling_rights];

    for (Color c : {WHITE, BLACK})
        for (int pt = PAWN; pt <= KING; ++pt) {
            const Piece pc = make_piece(c, PieceType(pt));
            for (int n = 0; n < piece_count_[pc]; ++n) st->material_key ^= zobrist_piece_square[pc][n];
        }
}

std::string Position::to_fen() const {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty_run = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece pc = board_[make_square(file, rank)];
            if (pc == NO_PIECE) {
                ++empty_run;
                continue;
            }
            if (empty_run) fen += char('0' + empty_run);
            empty_run = 0;
            fen += PIECE_LETTERS[pc];
        }
        if (empty_run) fen += char('0' + empty_run);
        if (rank > 0) fen += '/';
    }
    fen += side_to_move_ == WHITE ? " w " : " b ";

    static constexpr char standard_letters[] = " KQ k   q";
    const CastlingRights rights = st_->castling_rights;
    for (CastlingRights cr : {WHITE_OO, WHITE_OOO, BLACK_OO, BLACK_OOO}) {
        if (!(rights & cr)) continue;
        if (chess960_) {
            const char file = char('a' + file_of(castling_rook_square_[cr]));
            fen += cr & (WHITE_OO | WHITE_OOO) ? char(std::toupper(file)) : file;
        } else
            fen += standard_letters[cr];
    }
    if (!rights) fen += '-';

    if (st_->en_passant == SQ_NONE)
        fen += " - ";
    else {
        fen += ' ';
        fen += char('a' + file_of(st_->en_passant));
        fen += char('1' + rank_of(st_->en_passant));
        fen += ' ';
    }
    fen += std::to_string(st_->rule50) + " " +
           std::to_string(1 + (game_ply_ - (side_to_move_ == BLACK ? 1 : 0)) / 2);
    return fen;
}

Position& Position::set_from_material(const std::string& code, Color c, PositionState* st) {
    const size_t second_king = code.find('K', 1);
    std::string weak = code.substr(second_king);
    std::string strong = code.substr(0, std::min(code.find('v'), second_king));
    std::string& lowered = c == WHITE ? weak : strong;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char ch) { return char(std::tolower(static_cast<unsigned char>(ch))); });
    const std::string fen = "8/" + weak + char('0' + 8 - int(weak.size())) + "/8/8/8/8/" + strong +
                            char('0' + 8 - int(strong.size())) + "/8 w - - 0 10";
    return set_from_fen(fen, false, st, nullptr);
}

void Position::flip_colours() {
    std::istringstream ss(to_fen());
    std::string flipped, token;
    for (int r = 0; r < 8; ++r) {
        std::getline(ss, token, r < 7 ? '/' : ' ');
        flipped.insert(0, token + (r ? "/" : " "));
    }
    ss >> token;
    flipped += token == "w" ? "B " : "W ";
    ss >> token;
    flipped += token + " ";
    std::transform(flipped.begin(), flipped.end(), flipped.begin(), [](char ch) {
        const unsigned char u = static_cast<unsigned char>(ch);
        return char(std::islower(u) ? std::toupper(u) : std::tolower(u));
    });
    ss >> token;
    if (token != "-") token[1] = token[1] == '3' ? '6' : '3';
    flipped += token;
    std::getline(ss, token);
    flipped += token;
    set_from_fen(flipped, chess960_, st_, owner_);
}

}  // namespace Tavrek
