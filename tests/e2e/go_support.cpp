#include "e2e/go_support.h"

#include <sstream>

#include "board/board_test_env.h"

namespace Tavrek::Test {

bool legal_line(const std::string& fen, const std::string& move, const std::string& reply) {
    Testing::TestPosition tp(fen);
    if (!tp.play(move)) return false;
    return reply.empty() || tp.play(reply);
}

std::string info_field(const std::string& line, const std::string& key) {
    std::istringstream is(line);
    for (std::string w; is >> w;)
        if (w == key) return is >> w ? w : "";
    return "";
}

}  // namespace Tavrek::Test
