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

// Lines read while waiting for a search, in arrival order. A "stop", "quit"
// or "ponderhit" among them acts on every search that the lines before it
// start: on the search that made the command wait when it is read, on the
// search of each later wait while it is still queued, and again in its place
// on whatever the commands before it have started by then.
std::deque<std::string> read_ahead;

// The end of input has been read (while waiting): after the queued lines the
// loop sees it as "quit", and no wait reads again.
bool input_ended = false;

// A "quit" has been read while waiting: every later wait stops the search it
// waits for, so nothing started by the lines queued before the "quit" runs on.
bool quit_read = false;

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
// without any limit would run to the deepest ply. A mate limit ends a search
// only when the mate is there; `mate_is_a_limit` says whether to trust it.
bool search_waits_for_input(MainThread* mt, bool mate_is_a_limit) {
    const SearchLimits& l = search_limits;
    bool limited =
        l.use_time_management() || l.depth || l.nodes || l.movetime || l.perft || (mate_is_a_limit && l.mate);
    return l.infinite || mt->ponder.load() || !limited;
}

// With no input left to read, a search that only input could end is stopped;
// one with a limit runs to it.
void finish_search(bool mate_is_a_limit) {
    if (worker_pool.empty()) return;
    MainThread* mt = worker_pool.main();
    if (mt->is_searching() && search_waits_for_input(mt, mate_is_a_limit)) request_stop();
    mt->wait_until_idle();
}

// What a line read during a wait does at once to the search waited for.
void act_at_once(const std::string& word) {
    if (word == "ponderhit")
        ponder_hit();
    else if (word == "stop")
        request_stop();
    else if (word == "quit")
        quit_read = true;
}

// The search a command waits for was started by a line before every queued
// one, so whatever a queued line would do to a search is done to it now.
void act_on_queued_lines() {
    for (const std::string& line : read_ahead) act_at_once(first_word(line));
}

}  // namespace

bool read_command_line(std::string& line) {
    if (!read_ahead.empty()) {
        line = read_ahead.front();
        read_ahead.pop_front();
        return true;
    }
    if (input_ended) return false;
    if (read_stdin_line(line)) return true;
    input_ended = true;
    return false;
}

void request_stop() {
    worker_pool.stop_requested.store(true);
    worker_pool.stop.store(true);
}

void ponder_hit() { worker_pool.main()->ponder.exchange(false); }

void wait_for_idle_search() {
    if (worker_pool.empty()) return;
    MainThread* mt = worker_pool.main();
    if (mt->is_searching()) act_on_queued_lines();
    while (mt->is_searching()) {
        // A search already told to stop is only winding down, unless it is
        // an infinite one that its own limit ended: that one still waits
        // for "stop" or "quit", which only the input can bring.
        if (worker_pool.stop_requested.load() || (worker_pool.stop.load() && !search_limits.infinite)) break;
        // After a "quit" nothing runs on: the lines queued before it still
        // run, but each wait ends the search it would wait for.
        if (quit_read) {
            request_stop();
            break;
        }
        // No "stop" can come any more: only a search with a limit may go on.
        if (input_ended) {
            finish_search(false);
            return;
        }
        // Whatever its limits, the search must hear "stop", "quit" and
        // "ponderhit" while a command waits for it; the input is looked at
        // between short waits so that a search ending by itself lets the
        // waiting command run at once.
        if (!standard_input().line_ready(INPUT_POLL_MS)) continue;
        std::string line;
        if (!read_stdin_line(line)) {
            input_ended = true;
            continue;
        }
        read_ahead.push_back(line);
        act_at_once(first_word(line));
    }
    mt->wait_until_idle();
}

void finish_search_without_input() { finish_search(true); }

void finish_search_at_exit() { finish_search(false); }

}  // namespace Tavrek
