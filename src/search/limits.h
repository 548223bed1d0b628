// What one "go" asks for (SearchLimits) and the option values a search runs
// with (SearchSettings). Both are written on the command thread while every
// search thread is idle and only read while a search runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace Tavrek {

struct SearchLimits {
    std::vector<Move> searchmoves;  // empty = every legal move
    int64_t time[2] = {0, 0};       // [colour] remaining clock, ms
    int64_t inc[2] = {0, 0};        // [colour] increment per move, ms
    int64_t npmsec = 0;             // nodes per ms; set by the time plan from "nodestime"
    int64_t movetime = 0;
    int64_t start_time = 0;  // monotonic ms when "go" was read
    int32_t movestogo = 0;
    int32_t depth = 0;
    int32_t mate = 0;
    int32_t perft = 0;
    int32_t infinite = 0;
    int64_t nodes = 0;

    // A game on increments alone sends clocks of 0: it is timed all the same,
    // or the search would run until "stop" and lose on time.
    bool use_time_management() const {
        return time[WHITE] != 0 || time[BLACK] != 0 || inc[WHITE] != 0 || inc[BLACK] != 0;
    }
};

// Replaced as a whole at every search start.
extern SearchLimits search_limits;

// Option values the search reads. Taken from the option table once per search
// start, so search threads never touch the table.
struct SearchSettings {
    int32_t threads = 1;
    int32_t multi_pv = 1;
    int32_t skill_level = 20;
    bool limit_strength = false;
    int32_t uci_elo = 1320;
    bool show_wdl = false;
    bool ponder = false;  // the "Ponder" option, not the ponder mode of a "go"
    int32_t move_overhead = 10;
    int32_t slow_mover = 100;
    int32_t min_thinking_time = 0;
    int32_t nodestime = 0;
    int32_t rating_adv = 0;
    int32_t tactical = 0;
    int32_t tactical_depth = 0;
    bool variety = false;
    std::string eval_file;  // network the search checks for ("EvalFile")

    // Tablebase probing.
    bool syzygy_50_move_rule = true;
    int32_t syzygy_probe_depth = 1;
    int32_t syzygy_probe_limit = 7;

    // Book and experience choices before the search.
    bool book1 = true;
    int32_t book1_depth = 100;
    bool book1_best = false;
    bool book2 = true;
    int32_t book2_depth = 100;
    bool book2_best = false;
    bool experience_book = true;
    bool experience_book_best_move = true;
    int32_t experience_book_eval_importance = 5;
    int32_t experience_book_min_depth = 17;
    int32_t experience_book_max_moves = 100;
    bool experience_readonly = false;
};

extern SearchSettings search_settings;

}  // namespace Tavrek
