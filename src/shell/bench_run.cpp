/*
 * Replays the lines from bench_commands on the command loop's own position and prints progress and
 * totals to standard error. Each search ends before the next line runs, so its node count can be
 * read in between. The position_set flag follows the "position" lines and decides whether "go"
 * searches.
 */
#include <algorithm>
#include <iostream>
#include <sstream>

#include "nnue/eval_report.h"
#include "platform/clock.h"
#include "search/worker_pool.h"
#include "shell/bench.h"
#include "shell/command_input.h"
#include "shell/command_loop.h"
#include "shell/go.h"
#include "shell/options.h"

namespace Tavrek {

void run_benchmark(Position& pos, std::istream& args, std::unique_ptr<StateList>& states,
                   bool& position_set) {
    // The FEN is taken before any command runs, so the source "current" means the board as the
    // caller left it.
    const std::vector<std::string> commands = bench_commands(args, position_set ? pos.to_fen() : "");

    size_t total = 0;
    // Counts the lines that will print a progress header, to serve as its denominator.
    for (const std::string& c : commands) total += c.rfind("go ", 0) == 0 || c.rfind("eval", 0) == 0;

    int64_t start = monotonic_ms();
    uint64_t nodes = 0;
    size_t number = 1;
    for (const std::string& command : commands) {
        std::istringstream is(command);
        std::string word;
        is >> word;
        if (word == "go" || word == "eval") {
            std::cerr << "\nPosition: " << number++ << "/" << total << " (" << pos.to_fen() << ")"
                      << std::endl;
            if (word == "go" && !position_set) {
                answer_go_without_position();
            } else if (word == "go") {
                handle_go(pos, is, states);
                // A limit type that never ends by itself ("infinite",
                // "ponder") is stopped rather than blocking the run.
                finish_search_without_input();
                // Added after every search, because start_search sets the threads' counters back
                // to zero.
                nodes += worker_pool.nodes_searched();
            } else {
                Eval::print_eval_report(pos, option_by_name("UCI_Chess960").as_int() != 0,
                                        option_by_name("EvalFile").value(), &worker_pool.main()->eval_ctx);
            }
        } else if (word == "setoption") {
            handle_setoption(is);
            own_by_main_thread(pos);  // "Threads" replaces the thread records
        } else if (word == "position") {
            const PositionCommand result = handle_position(pos, is, states);
            // An ignored command leaves the flag as it was.
            if (result != PositionCommand::Ignored) position_set = result == PositionCommand::Set;
        } else if (word == "ucinewgame") {
            new_game_reset(option_by_name("SyzygyPath").value());
            start = monotonic_ms();  // clearing and option changes are not counted
        }
    }

    // The added 1 keeps the divisor above zero for a run shorter than a millisecond: 2000000 nodes
    // in 1999 ms give 1000 * 2000000 / 2000 = 1000000 per second.
    const int64_t elapsed = monotonic_ms() - start + 1;
    std::cerr << "\n==========================="
              << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << nodes
              << "\nNodes/second    : " << 1000 * nodes / uint64_t(std::max<int64_t>(1, elapsed))
              << std::endl;
}

}  // namespace Tavrek
