#include "learning/compact_pgn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>

#include "board/bitboard.h"
#include "board/fen_check.h"
#include "board/move_text.h"
#include "learning/experience_writer.h"

namespace Tavrek::Experience {

namespace {

// What a move item without a depth has as its depth.
constexpr int32_t NO_DEPTH = -6;
constexpr int64_t WINNING_SCORE = 623;
constexpr int64_t CLEAR_EDGE_SCORE = 312;
constexpr int64_t SMALL_EDGE_SCORE = 51;

constexpr size_t MIN_MOVE_ITEMS = 16;
// Evidence above which a side has won, and above which a game was drawn.
constexpr int64_t WIN_EVIDENCE = 15;
constexpr int64_t DRAW_EVIDENCE = 7;

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;  // a1 is dark
constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

// Takes the next part of `text` before a separator into `part`; false when
// none is left. A separator at the very end ends the last part and opens no
// empty one.
bool next_part(std::string_view& text, char separator, std::string_view& part) {
    if (text.empty()) return false;
    const size_t end = text.find(separator);
    part = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
}

// The first `most` parts between separators (a record item has at most 3;
// one more is enough to tell a malformed one).
void split(std::string_view text, char separator, std::vector<std::string_view>& parts, size_t most) {
    parts.clear();
    for (std::string_view part; parts.size() < most && next_part(text, separator, part);)
        parts.push_back(part);
}

// The whole text as a signed 32-bit decimal number.
bool parse_int32(std::string_view text, int32_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size()) return false;
    const int64_t limit =
        negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) return false;
    }
    value = int32_t(negative ? -magnitude : magnitude);
    return true;
}

// The per-game evidence for the recorded result.
struct Evidence {
    int64_t wins[2] = {0, 0};  // [colour]
    int64_t draw = 0;
    bool drawish = false;
    std::optional<Color> decided;
};

// A recorded result: a colour for a win, none for a draw.
using Result = std::optional<Color>;

bool insufficient_material(const Position& pos) {
    const int pieces = pos.count_all();
    if (pieces == 2) return true;
    if (pieces == 3) return popcount(pos.pieces(KNIGHT, BISHOP)) == 1;
    if (pieces != 4) return false;
    const Bitboard white = pos.pieces(WHITE, BISHOP), black = pos.pieces(BLACK, BISHOP);
    if (popcount(white) != 1 || popcount(black) != 1) return false;
    const Bitboard both = white | black;
    return (both & DARK_SQUARES) == both || (both & LIGHT_SQUARES) == both;
}

// Weighs one score s of the side to move `us`; false when it rejects the game.
bool weigh_score(Evidence& ev, const Position& pos, int32_t s, Result result) {
    const Color us = pos.side_to_move(), them = opponent(us);
    const int64_t size = s < 0 ? -int64_t(s) : int64_t(s);
    if (size > DECISIVE_LIMIT) {
        const Color favoured = s >= 1 ? us : them;
        if (ev.decided ? *ev.decided != favoured : result != favoured) return false;
        ev.decided = favoured;
    } else if (pos.is_draw(pos.is_draw(pos.game_ply()) ? 1 : 0)) {
        // The second call counts a third occurrence and the fifty-move rule,
        // never a position met for the second time.
        ev.drawish = true;
    }

    int64_t* w = ev.wins;
    if (size > WINNING_SCORE) {
        ev.draw = 0;
        if (s > 0) {
            w[us] += 2;
            w[them] = 0;
        } else {
            w[them] += 4;
            w[us] = 0;
        }
    } else if (size >= CLEAR_EDGE_SCORE) {
        ev.draw /= 2;
        if (s > 0) {
            w[us] += 1;
            w[them] /= 2;
        } else {
            w[them] += 2;
            w[us] /= 2;
        }
    } else if (size >= SMALL_EDGE_SCORE) {
        ev.draw += 1;
        w[WHITE] /= 2;
        w[BLACK] /= 2;
    } else {
        w[WHITE] = w[BLACK] = 0;
        ev.draw += 2;
    }
    return true;
}

bool verdict(const Evidence& ev, Result result, size_t move_items) {
    if (move_items < MIN_MOVE_ITEMS) return false;
    std::optional<Color> decided = ev.decided;
    if (!decided) {
        if (ev.wins[WHITE] > WIN_EVIDENCE)
            decided = WHITE;
        else if (ev.wins[BLACK] > WIN_EVIDENCE)
            decided = BLACK;
        else
            return !result && (ev.drawish || ev.draw > DRAW_EVIDENCE);
    }
    return decided == result && ev.wins[*decided] > WIN_EVIDENCE;
}

std::string_view strip_move_text(std::string_view text) {
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '#' || text.back() == '+'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int32_t leading_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), int64_t(1) << 32);
    const int64_t value = negative ? -magnitude : magnitude;
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

CompactPgnSettings compact_pgn_settings(const std::vector<std::string>& arguments) {
    CompactPgnSettings s;
    const size_t n = arguments.size();
    if (n > 0) s.max_ply = leading_number(arguments[0]);
    if (n > 1) s.max_value = leading_number(arguments[1]);
    if (n > 2) s.min_depth = std::max(4, leading_number(arguments[2]));
    if (n > 3) s.max_depth = std::max(4, leading_number(arguments[3]));
    return s;
}

GameOutcome CompactPgnReader::read_line(std::string_view line, std::vector<char>& records) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') return GameOutcome::NotAGame;
    ++counters_.games;

    GameOutcome outcome;
    try {
        outcome = read_game(line.substr(1, line.size() - 2));
    } catch (const std::bad_alloc&) {
        // A game of more valid moves than there is memory for their states
        // is one malformed game, not the end of the conversion; what it took
        // is handed back for the games after it. The states go first: even
        // an empty list takes a little memory.
        states_.clear();
        StateList().swap(states_);
        std::vector<ExperienceEntry>().swap(queue_);
        outcome = GameOutcome::Error;
    }
    switch (outcome) {
        case GameOutcome::Error:
            ++counters_.errors;
            break;
        case GameOutcome::Rejected:
            ++counters_.rejected_games;
            break;
        case GameOutcome::Accepted:
            for (const ExperienceEntry& e : queue_) put_record(records, e);
            break;
        case GameOutcome::NotAGame:
            break;
    }
    return outcome;
}

GameOutcome CompactPgnReader::read_game(std::string_view record) {
    // The fields are read one at a time: a record's length says nothing of
    // how many of its moves are good, and each move costs a state record.
    // A record without a move, or with a result that is none of "w", "b" and
    // "d", holds nothing to learn from: it is passed over, whatever its FEN,
    // and counts as a game only.
    std::string_view fen_text, result_text, item;
    if (!next_part(record, ',', fen_text) || !next_part(record, ',', result_text) ||
        !next_part(record, ',', item))
        return GameOutcome::NotAGame;
    if (result_text != "w" && result_text != "b" && result_text != "d") return GameOutcome::NotAGame;
    const Result result = result_text == "w" ? Result(WHITE) : result_text == "b" ? Result(BLACK) : Result();

    // Set-up trusts its text, and records come from outside.
    std::string fen(fen_text);
    drop_stale_castling_rights(fen, false);
    if (!fen_error(fen, false).empty()) return GameOutcome::Error;

    if (states_.empty()) states_.emplace_back();
    pos_.set_from_fen(fen, false, &states_[0], nullptr);
    queue_.clear();
    Evidence ev;

    size_t items = 0;
    do {
        const size_t i = items++;
        split(item, ':', parts_, 4);
        if (parts_.empty() || parts_.size() > 3) return GameOutcome::Error;
        std::string text(strip_move_text(parts_[0]));
        const Move m = text.empty() ? MOVE_NONE : UCI::parse_move(pos_, text);
        if (m == MOVE_NONE) return GameOutcome::Error;
        int32_t score = 0, depth = NO_DEPTH;
        const bool scored = parts_.size() >= 2;
        if ((scored && !parse_int32(parts_[1], score)) ||
            (parts_.size() == 3 && !parse_int32(parts_[2], depth)))
            return GameOutcome::Error;

        if (!scored || depth == NO_DEPTH || score == NO_SCORE)
            ++counters_.moves_without_scores;
        else {
            const int64_t size = score < 0 ? -int64_t(score) : int64_t(score);
            if (depth >= settings_.min_depth && depth <= settings_.max_depth && size <= settings_.max_value) {
                ExperienceEntry e;
                e.key = pos_.rule50_adjusted_key();
                e.move = uint32_t(m);
                e.value = score;
                e.depth = depth;
                e.count = 1;
                queue_.push_back(e);
                ++counters_.moves_with_scores;
            } else
                ++counters_.ignored_moves;
            if (!weigh_score(ev, pos_, score, result)) return GameOutcome::Rejected;
        }

        // The list only grows by a move that was read whole.
        if (states_.size() < i + 2) states_.emplace_back();
        pos_.make_move(m, states_[i + 1]);
        if (!ev.drawish && insufficient_material(pos_)) ev.drawish = true;
        if (ev.drawish && ev.decided) return GameOutcome::Rejected;
    } while (next_part(record, ',', item));

    if (!verdict(ev, result, items)) return GameOutcome::Rejected;
    ++(!result ? counters_.draws : *result == WHITE ? counters_.white_wins : counters_.black_wins);
    return GameOutcome::Accepted;
}

std::string compact_pgn_progress_line(double share, const CompactPgnCounters& c, const std::string& written) {
    char share_text[32];
    std::snprintf(share_text, sizeof share_text, "%6.2f", share);
    const auto n = [](uint64_t v) { return std::to_string(v); };
    return std::string(share_text) + "% -> Games: " + n(c.games) + " (errors: " + n(c.errors) +
           "), WBD: " + n(c.white_wins) + "/" + n(c.black_wins) + "/" + n(c.draws) +
           ", Moves: " + n(c.moves_with_scores + c.moves_without_scores + c.ignored_moves) + " (" +
           n(c.moves_with_scores) + " with scores, " + n(c.moves_without_scores) + " without scores, " +
           n(c.ignored_moves) + " ignored). Exp size: " + written;
}

}  // namespace Tavrek::Experience
