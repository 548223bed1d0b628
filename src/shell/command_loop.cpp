#include "shell/command_loop.h"

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "board/board_print.h"
#include "board/fen_check.h"
#include "board/move_text.h"
#include "learning/experience_learning.h"
#include "learning/experience_store.h"
#include "nnue/eval_report.h"
#include "nnue/network.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"
#include "search/worker_pool.h"
#include "shell/bench.h"
#include "shell/command_input.h"
#include "shell/engine_id.h"
#include "shell/experience_commands.h"
#include "shell/go.h"
#include "shell/help_text.h"
#include "shell/options.h"
#include "shell/tool_commands.h"
#include "syzygy/probe.h"

namespace Tavrek {

namespace {

bool chess960_enabled() { return option_by_name("UCI_Chess960").as_int() != 0; }

PositionOwner* main_thread_owner() { return worker_pool.empty() ? nullptr : worker_pool.main(); }

}  // namespace

void own_by_main_thread(Position& pos) { pos.set_owner(main_thread_owner()); }

PositionCommand handle_position(Position& pos, std::istringstream& is, std::unique_ptr<StateList>& states) {
    std::string token, fen;
    is >> token;
    if (token == "startpos") {
        fen = START_FEN;
        is >> token;  // normally "moves"; skipped whatever it is
    } else if (token == "fen") {
        while (is >> token && token != "moves") fen += token + " ";
    } else
        return PositionCommand::Ignored;

    bool chess960 = chess960_enabled();
    // Dropped letters are worth a line only when the rest of the text is accepted.
    const std::string dropped = drop_stale_castling_rights(fen, chess960);
    if (std::string error = fen_error(fen, chess960); !error.empty()) {
        print_line("info string " + error);
        return PositionCommand::Refused;
    }

    // Every ply costs a state record of some kilobytes, and the list comes
    // from outside: the new position is built aside and replaces the current
    // one only when whole, so a list too long for the memory leaves the
    // current position and its list as they were.
    Position next;
    std::unique_ptr<StateList> next_states;
    Key setup_key = 0;
    try {
        next_states = std::make_unique<StateList>(1);
        next.set_from_fen(fen, chess960, &next_states->back(), main_thread_owner());
        setup_key = next.rule50_adjusted_key();
        while (is >> token) {
            Move m = UCI::parse_move(next, token);
            if (m == MOVE_NONE) break;
            next_states->emplace_back();
            next.make_move(m, next_states->back(), next.gives_check(m));
        }
    } catch (const std::bad_alloc&) {
        // Released before the line is written, which needs memory of its own.
        next_states.reset();
        print_line("info string Not enough memory for the move list; no position is set");
        return PositionCommand::Refused;
    }
    if (!dropped.empty())
        print_line("info string Castling rights " + dropped + " ignored: king or rook not on its square");

    // The records keep their addresses when the list's owner changes, so the
    // copied position still points into the list it was built on.
    pos = next;
    states = std::move(next_states);

    // A game from its very start may be learned from again.
    if (setup_key == START_POSITION_KEY && pos.game_ply() == 0) Experience::learning_paused = false;
    return PositionCommand::Set;
}

namespace {

// The state one run of the command loop owns.
struct Session {
    Position pos;
    std::unique_ptr<StateList> states;
    // False after a refused "position" until one is accepted: the board still
    // holds the previous position, which the interface no longer expects.
    bool position_set = true;
    // The tools take their operands from the program's arguments after the
    // tool's word, not from the joined line, and only when there is one.
    std::vector<std::string> tool_arguments;
    bool tools_allowed = false;
};

// Runs one command; the words are tested in a fixed order, the first match wins.
void execute(Session& s, const std::string& word, std::istringstream& is, const std::string& line) {
    Position& pos = s.pos;
    // Any earlier command may have replaced the thread records.
    own_by_main_thread(pos);
    if (word == "quit" || word == "stop")
        request_stop();
    else if (word == "ponderhit")
        ponder_hit();
    else if (word == "uci") {
        std::ostream& os = sync_output_begin();
        os << "id name " << engine_id_text(true) << "\n";
        print_option_list(os);
        os << "\nuciok" << std::endl;
        sync_output_end(os);
    } else if (word == "setoption")
        handle_setoption(is);
    else if (word == "go") {
        if (s.position_set)
            handle_go(pos, is, s.states);
        else
            answer_go_without_position();
    } else if (word == "position") {
        const PositionCommand result = handle_position(pos, is, s.states);
        if (result != PositionCommand::Ignored) s.position_set = result == PositionCommand::Set;
    } else if (word == "ucinewgame") {
        wait_for_idle_search();
        new_game_reset(option_by_name("SyzygyPath").value());
    } else if (word == "isready") {
        Experience::wait_for_store_load();
        print_line("readyok");
    } else if (word == "flip")
        pos.flip_colours();
    else if (word == "bench")
        run_benchmark(pos, is, s.states, s.position_set);
    else if (word == "d") {
        const TablebaseProbes tablebases = Syzygy::board_printout_probes();
        std::ostream& os = sync_output_begin();
        print_board(os, pos, &tablebases) << std::endl;
        sync_output_end(os);
    } else if (word == "eval") {
        wait_for_idle_search();
        Eval::print_eval_report(pos, chess960_enabled(), option_by_name("EvalFile").value(),
                                worker_pool.empty() ? nullptr : &worker_pool.main()->eval_ctx);
    } else if (word == "compiler")
        print_line(compiler_info_text());
    else if (s.tools_allowed && word == "defrag")
        defragment_experience_file(s.tool_arguments);
    else if (s.tools_allowed && word == "merge")
        merge_experience_files(s.tool_arguments);
    else if (word == "exp" || word == "expex")
        show_experience(pos, word == "expex");
    else if (s.tools_allowed && word == "convert_compact_pgn")
        convert_compact_pgn_files(s.tool_arguments);
    else if (word == "export_net") {
        std::string rest;
        std::getline(is, rest);
        Eval::NNUE::export_network(rest);
    } else if (word == "--help" || word == "help" || word == "--license" || word == "license")
        print_line(HELP_TEXT);
    else if (!word.empty() && word[0] != '#')
        print_line("Unknown command: '" + safe_echo(line) + "'. Type help for more information.");
}

}  // namespace

void command_loop(int argc, char* argv[]) {
    Session s;
    s.states = std::make_unique<StateList>(1);
    s.pos.set_from_fen(START_FEN, false, &s.states->back(), main_thread_owner());

    std::string args_line;
    for (int i = 1; i < argc; ++i) args_line += std::string(argv[i]) + " ";
    s.tools_allowed = argc > 2;
    if (s.tools_allowed) s.tool_arguments.assign(argv + 2, argv + argc);

    std::string line, word;
    do {
        if (argc > 1)
            line = args_line;
        else if (!read_command_line(line))
            line = "quit";

        std::istringstream is(line);
        word.clear();
        is >> std::skipws >> word;
        execute(s, word, is, line);
    } while (word != "quit" && argc == 1);
}

}  // namespace Tavrek
