// The Polyglot key against keys computed by an independent library and the
// format's published examples.
#include "learning/polyglot_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/board_test_env.h"
#include "support/test_data.h"

namespace Tavrek::Testing {
namespace {

TEST(PolyglotKey, EqualsTheOracleForEveryPosition) {
    std::ifstream in(Tavrek::Test::repo_data("oracles/polyglot-keys.csv"));
    ASSERT_TRUE(in) << "oracle file polyglot-keys.csv not found";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        const size_t sep = line.rfind(';');
        if (sep == std::string::npos) continue;
        const std::string fen = line.substr(0, sep);
        const Key expected = std::stoull(line.substr(sep + 1), nullptr, 16);
        EXPECT_EQ(polyglot_key(TestPosition(fen).pos), expected) << fen;
        ++checked;
    }
    EXPECT_EQ(checked, 300);
}

// The examples published with the format, reached by playing their moves, so
// the en-passant square comes from the move maker rather than from FEN text:
// it counts after f7f5 (beside the pawn on e5) and c2c4 (beside b4), and not
// after e2e4 or d7d5, which no enemy pawn can take en passant.
TEST(PolyglotKey, PublishedExamplesAlongTheirLines) {
    const struct {
        std::vector<std::string> moves;
        Key key;
    } cases[] = {
        {{}, 0x463b96181691fc9cULL},
        {{"e2e4"}, 0x823c9b50fd114196ULL},
        {{"e2e4", "d7d5"}, 0x0756b94461c50fb0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662fafb965db29d4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22a48b5a8e47ff78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652a607ca3f242c1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00fdd303c946bdd9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3c8123ea7b067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5c3f9b829b279560ULL},
    };
    for (const auto& c : cases) {
        TestPosition tp(START_POSITION);
        std::string line;
        for (const std::string& m : c.moves) {
            ASSERT_TRUE(tp.play(m)) << m;
            line += m + " ";
        }
        EXPECT_EQ(polyglot_key(tp.pos), c.key) << "after " << line;
        // The same position set up from its FEN has the same key.
        EXPECT_EQ(polyglot_key(TestPosition(tp.pos.to_fen()).pos), c.key) << tp.pos.to_fen();
    }
}

}  // namespace
}  // namespace Tavrek::Testing
