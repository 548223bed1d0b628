/*
 * Picks values out of info lines word by word, and judges moves by playing them on a test
 * position.
 */
#include "e2e/go_support.h"

#include <sstream>

#include "board/board_test_env.h"

namespace Tavrek::Test {

bool legal_line(const std::string& fen, const std::string& move, const std::string& reply) {
    Testing::TestPosition tp(fen);
    if (!tp.play(move)) return false;
    // The reply is tried with the first move already played.
    return reply.empty() || tp.play(reply);
}

std::string info_field(const std::string& line, const std::string& key) {
    std::istringstream is(line);
    // The first whole-word match decides: in "score cp 35", "score" gives "cp" and "cp" gives
    // "35".
    for (std::string w; is >> w;)
        if (w == key) return is >> w ? w : "";
    return "";
}

int64_t last_info_number(const GoResult& r, const std::string& key) {
    for (auto it = r.lines.rbegin(); it != r.lines.rend(); ++it)
        if (it->rfind("info ", 0) == 0)
            if (const std::string v = info_field(*it, key); !v.empty()) return std::stoll(v);
    return -1;
}

}  // namespace Tavrek::Test
