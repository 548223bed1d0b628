#include "shell/command_input.h"

#include <deque>
#include <iostream>
#include <sstream>

#include "platform/input_buffer.h"
#include "search/limits.h"
#include "search/worker_pool.h"

namespace Tavrek {

namespace {

// How long one look at the input waits while a command waits for a search.
constexpr int INPUT_POLL_MS = 2;

// Lines read while waiting for a search, in arrival order.
std::deque<std::string> read_ahead;

// A GUI on another platform may end its lines with "\r\n".
void strip_carriage_return(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool read_stdin_line(std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    strip_carriage_return(line);
    return true;
}

std::string first_word(const std::string& line) {
    std::istringstream is(line);
    std::string word;
    is >> word;
    return word;
}

// Only input can end these: a pondering search waits for "ponderhit" or
// "stop", an infinite one for "stop" even after reaching a limit, and one
// without any limit would run to the deepest ply. Without input to read they
// are stopped.
bool search_waits_for_input(MainThread* mt) {
    const SearchLimits& l = search_limits;
    bool limited = l.use_time_management() || l.depth || l.nodes || l.movetime || l.mate || l.perft;
    return l.infinite || mt->ponder.load() || !limited;
}

}  // namespace

bool read_command_line(std::string& line) {
    if (!read_ahead.empty()) {
        line = read_ahead.front();
        read_ahead.pop_front();
        return true;
    }
    return read_stdin_line(line);
}

void request_stop() { worker_pool.stop.store(true); }

void ponder_hit() { worker_pool.main()->ponder.exchange(false); }

void wait_for_idle_search() {
    if (worker_pool.empty()) return;
    MainThread* mt = worker_pool.main();
    while (mt->is_searching()) {
        // A search already told to stop is only winding down: reading input
        // now would swallow a "stop" meant for the next search.
        if (worker_pool.stop.load()) {
            mt->wait_until_idle();
            return;
        }
        // Whatever its limits, the search must hear "stop", "quit" and
        // "ponderhit" while a command waits for it; the input is looked at
        // between short waits so that a search ending by itself lets the
        // waiting command run at once.
        if (!standard_input().line_ready(INPUT_POLL_MS)) continue;
        std::string line;
        if (!read_stdin_line(line)) line = "quit";
        const std::string word = first_word(line);
        if (word == "ponderhit") {
            ponder_hit();
            continue;
        }
        if (word == "stop" || word == "quit") {
            request_stop();
            if (word == "quit") read_ahead.push_back(line);
            mt->wait_until_idle();
            return;
        }
        read_ahead.push_back(line);
    }
}

void finish_search_without_input() {
    if (worker_pool.empty()) return;
    MainThread* mt = worker_pool.main();
    if (mt->is_searching() && search_waits_for_input(mt)) request_stop();
    mt->wait_until_idle();
}

}  // namespace Tavrek
