/*
 * Turns a "go" line into a running search. handle_go parses the limits, waits for the previous
 * search to end, then takes a snapshot of the options and hands everything to the worker pool.
 * When no valid position is set, the command loop calls answer_go_without_position instead, and no
 * search starts.
 */
#include "shell/go.h"

#include <string>

#include "board/move_text.h"
#include "platform/clock.h"
#include "platform/output_lock.h"
#include "search/uci_text.h"
#include "search/worker_pool.h"
#include "shell/command_input.h"
#include "shell/options.h"

namespace Tavrek {

GoCommand parse_go(Position& pos, std::istream& is) {
    GoCommand go;
    SearchLimits& l = go.limits;
    // Taken before the parsing and before handle_go's wait, so the start time covers both.
    l.start_time = monotonic_ms();

    std::string word;
    // Unknown words are skipped, but a value that is not a number fails the stream and ends the
    // loop: after "depth x movetime 500" the movetime is never read.
    while (is >> word) {
        if (word == "searchmoves") {
            // Takes every remaining word as a move, so limits must come earlier: "depth 5
            // searchmoves e2e4 d2d4" gives depth 5 and two moves.
            for (std::string text; is >> text;) l.searchmoves.push_back(UCI::parse_move(pos, text));
        } else if (word == "wtime") {
            is >> l.time[WHITE];
        } else if (word == "btime") {
            is >> l.time[BLACK];
        } else if (word == "winc") {
            is >> l.inc[WHITE];
        } else if (word == "binc") {
            is >> l.inc[BLACK];
        } else if (word == "movestogo") {
            is >> l.movestogo;
        } else if (word == "depth") {
            is >> l.depth;
        } else if (word == "nodes") {
            is >> l.nodes;
        } else if (word == "movetime") {
            is >> l.movetime;
        } else if (word == "mate") {
            is >> l.mate;
        } else if (word == "perft") {
            is >> l.perft;
        } else if (word == "infinite") {
            l.infinite = 1;
        } else if (word == "ponder") {
            // Kept beside the limits, not in them; start_search receives it as a separate
            // argument.
            go.ponder = true;
        }
    }
    return go;
}

// Copies the option values into one struct for the search about to start. Names must match the
// option table's entries, and switches count as on for any nonzero value.
SearchSettings read_search_settings() {
    auto num = [](const char* name) { return option_by_name(name).as_int(); };
    auto on = [](const char* name) { return option_by_name(name).as_int() != 0; };
    SearchSettings s;
    s.threads = num("Threads");
    s.multi_pv = num("MultiPV");
    s.skill_level = num("Skill Level");
    s.limit_strength = on("UCI_LimitStrength");
    s.uci_elo = num("UCI_Elo");
    s.show_wdl = on("UCI_ShowWDL");
    s.ponder = on("Ponder");
    s.move_overhead = num("Move Overhead");
    s.slow_mover = num("Slow Mover");
    s.min_thinking_time = num("Minimum Thinking Time");
    s.nodestime = num("nodestime");
    s.rating_adv = num("RatingAdv");
    s.tactical = num("Tactical");
    s.tactical_depth = num("Tactical_Depth");
    s.variety = on("Variety");
    s.book1 = on("Book1");
    s.book1_depth = num("Book1 Depth");
    s.book1_best = on("Book1 BestBookMove");
    s.book2 = on("Book2");
    s.book2_depth = num("Book2 Depth");
    s.book2_best = on("Book2 BestBookMove");
    s.experience_book = on("Experience Book");
    s.experience_book_best_move = on("Experience Book Best Move");
    s.experience_book_eval_importance = num("Experience Book Eval Importance");
    s.experience_book_min_depth = num("Experience Book Min Depth");
    s.experience_book_max_moves = num("Experience Book Max Moves");
    s.experience_readonly = on("Experience Readonly");
    s.eval_file = option_by_name("EvalFile").value();
    s.syzygy_50_move_rule = on("Syzygy50MoveRule");
    s.syzygy_probe_depth = num("SyzygyProbeDepth");
    s.syzygy_probe_limit = num("SyzygyProbeLimit");
    return s;
}

void answer_go_without_position() {
    // An earlier search prints its own "bestmove" first, so the replies keep the order of the "go"
    // commands.
    wait_for_idle_search();
    SyncOutput out;
    out.stream() << "info string No valid position is set; send a position command first" << std::endl;
    out.stream() << "bestmove (none)" << std::endl;
}

void handle_go(Position& pos, std::istringstream& is, std::unique_ptr<StateList>& states) {
    GoCommand go = parse_go(pos, is);
    // Lines read during this wait are only queued, so a "setoption" among them cannot change the
    // settings read below for this search.
    wait_for_idle_search();
    worker_pool.start_search(pos, states, go.limits, read_search_settings(), go.ponder);
}

}  // namespace Tavrek
