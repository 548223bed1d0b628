// Shared pieces of the "go" end-to-end tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace Tavrek::Test {

// Lines of one "go" up to and including its "bestmove".
struct GoResult {
    std::vector<std::string> lines;
    std::string bestmove;  // the move word
    std::string ponder;    // empty when none
    bool ok = false;
};

inline GoResult read_until_bestmove(EngineProcess& e, std::chrono::milliseconds timeout = HANG_LIMIT) {
    GoResult r;
    std::string line;
    r.ok = e.wait_for("bestmove", &line, &r.lines, timeout);
    if (!r.ok) return r;
    std::vector<std::string> words;
    for (size_t p = 0, q; p < line.size(); p = q + 1) {
        q = line.find(' ', p);
        if (q == std::string::npos) q = line.size();
        if (q > p) words.push_back(line.substr(p, q - p));
    }
    if (words.size() >= 2) r.bestmove = words[1];
    if (words.size() >= 4 && words[2] == "ponder") r.ponder = words[3];
    return r;
}

// Whether `move` (and then `reply`, when given) are legal after the moves
// of `fen`, judged by the engine's own move parser on the same position.
bool legal_line(const std::string& fen, const std::string& move, const std::string& reply = "");

// The value of the word that follows `key` in an info line, or "" when absent.
std::string info_field(const std::string& line, const std::string& key);

// The value of `key` in the last "info" line of the search that gives it, as
// a number; -1 when no line does.
int64_t last_info_number(const GoResult& r, const std::string& key);

}  // namespace Tavrek::Test
