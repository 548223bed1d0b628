// The static exchange test.
#include <gtest/gtest.h>

#include <string>

#include "board/board_test_env.h"
#include "board/move_text.h"

namespace Tavrek::Testing {
namespace {

class Exchange : public ::testing::Test {
protected:
    void SetUp() override { init_board_tables(); }
};

struct SeeCase {
    const char* fen;
    const char* move;
    Value threshold;
    bool expected;
};

TEST_F(Exchange, ThresholdCases) {
    // clang-format off
    const SeeCase cases[] = {
        // pawn takes a defended queen
        {"4k3/4p3/3q4/2P5/8/8/8/4K3 w - - 0 1", "c5d6", 0, true},
        // queen takes a pawn defended by a pawn
        {"4k3/2p5/3p4/8/8/8/3Q4/4K3 w - - 0 1", "d2d6", 0, false},
        // undefended pawn: wins exactly a pawn
        {"4k3/8/3p4/8/8/8/3Q4/4K3 w - - 0 1", "d2d6", 208, true},
        {"4k3/8/3p4/8/8/8/3Q4/4K3 w - - 0 1", "d2d6", 209, false},
        // rook takes a pawn defended by a knight
        {"4k3/8/5n2/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, false},
        // bishop with the queen behind it on the same diagonal (x-ray)
        {"7k/5n2/8/4p3/8/2B5/1Q6/K7 w - - 0 1", "c3e5", 0, true},
        {"7k/5n2/8/4p3/8/2B5/8/K7 w - - 0 1", "c3e5", 0, false},
        // a pinned defender does not recapture
        {"7k/8/5n2/3p4/8/2B5/8/3RK3 w - - 0 1", "d1d5", 0, true},
        {"7k/8/5n2/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, false},
        // the king may not recapture while the rook behind the queen still attacks
        {"3rk3/8/8/8/8/8/3Q4/3RK3 w - - 0 1", "d2d8", 0, true},
        {"3rk3/8/8/8/8/8/3Q4/4K3 w - - 0 1", "d2d8", 0, false},
        // special kinds: only the sign of the threshold counts
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 0, true},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1, false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, false},
    };
    // clang-format on
    for (const SeeCase& c : cases) {
        TestPosition tp(c.fen);
        std::string text = c.move;
        const Move m = UCI::parse_move(tp.pos, text);
        ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.move;
        EXPECT_EQ(tp.pos.see_at_least(m, c.threshold), c.expected)
            << c.fen << " " << c.move << " " << c.threshold;
    }
}

}  // namespace
}  // namespace Tavrek::Testing
