// Compact game records: one game per line, "{FEN,result,move,move,...}",
// each move item "e2e4", "e2e4:35" or "e2e4:35:20" (move text, score from the
// view of the side to move in internal units, search depth). The reader turns
// the scored moves of a game into experience records when the game's scores
// bear out its recorded result ("w", "b" or "d"), and drops the game
// otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "learning/experience_entry.h"

namespace Tavrek::Experience {

struct CompactPgnSettings {
    int32_t max_ply = 1000;  // shown, not applied
    int32_t max_value = MATE_SCORE;
    int32_t min_depth = 4;
    int32_t max_depth = MAX_SEARCH_PLY;

    bool operator==(const CompactPgnSettings&) const = default;
};

// The leading decimal number of a text (blanks and a sign allowed before the
// digits, clamped to the 32-bit range); 0 when the text begins with none.
int32_t leading_number(std::string_view text);

// The settings from the arguments after the two file names, in the order
// max ply, max value, min depth, max depth; the depths are at least 4.
CompactPgnSettings compact_pgn_settings(const std::vector<std::string>& arguments);

struct CompactPgnCounters {
    uint64_t games = 0;
    uint64_t errors = 0;
    uint64_t white_wins = 0;
    uint64_t black_wins = 0;
    uint64_t draws = 0;
    uint64_t moves_with_scores = 0;  // records queued, whether their game was kept or not
    uint64_t moves_without_scores = 0;
    uint64_t ignored_moves = 0;  // scored, but outside the depth range or above the max value
    uint64_t rejected_games = 0;

    bool operator==(const CompactPgnCounters&) const = default;
};

enum class GameOutcome {
    NotAGame,  // not a record, or one without moves or with an unknown result: passed over
    Error,     // malformed, or more moves than the memory holds: the rest of the game is dropped
    Rejected,  // its scores do not bear out the result, or too short
    Accepted,
};

class CompactPgnReader {
public:
    // Needs the board tables (init_bitboard_tables, init_position_keys).
    explicit CompactPgnReader(const CompactPgnSettings& settings) : settings_(settings) {}

    // One line of a game record file, without its line feed. The records of
    // an accepted game are appended to `records`, 24 bytes each, in move order.
    GameOutcome read_line(std::string_view line, std::vector<char>& records);

    const CompactPgnCounters& counters() const { return counters_; }

private:
    GameOutcome read_game(std::string_view record);

    CompactPgnSettings settings_;
    CompactPgnCounters counters_;
    // Kept between games so that their memory is reused. The states point
    // to each other, so the list grows without moving them.
    Position pos_;
    StateList states_;
    std::vector<std::string_view> parts_;
    std::vector<ExperienceEntry> queue_;
};

// "<share>% -> Games: ..." with the share of the input read, in percent, and
// the size of the records written so far as text.
std::string compact_pgn_progress_line(double share, const CompactPgnCounters& c, const std::string& written);

}  // namespace Tavrek::Experience
