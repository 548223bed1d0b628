// The network value of positions: buckets, symmetry, and the default
// network's evaluation staying sound and bounded.
#include "nnue/score.h"

#include <gtest/gtest.h>

#include <fstream>

#include "board/position.h"
#include "nnue/accumulators.h"
#include "nnue/board_setup.h"
#include "nnue/network.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R b KQ - 3 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
};

struct Board {
    explicit Board(const std::string& fen) { pos.set_from_fen(fen, false, &states.back(), nullptr); }
    StateList states{1};
    Position pos;
};

int32_t score_of(const std::string& fen) {
    Board b(fen);
    return score_position(b.pos);
}

int32_t flipped_score_of(const std::string& fen) {
    Board b(fen);
    b.pos.flip_colours();
    b.pos.state()->accumulator.computed[WHITE] = b.pos.state()->accumulator.computed[BLACK] = false;
    return score_position(b.pos);
}

class DefaultNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Tavrek::Test::load_default_network()); }
};

}  // namespace

TEST_F(DefaultNetwork, BucketFollowsPieceCount) {
    const std::pair<const char*, int> cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/2RQK3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/1NRQK3 w - - 0 1", 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
    };
    for (const auto& [fen, bucket] : cases) {
        Board b(fen);
        EXPECT_EQ(output_bucket(b.pos), bucket) << fen;
    }
}

TEST_F(DefaultNetwork, ColourFlipGivesTheSameValueForTheSideToMove) {
    for (const char* fen : POSITIONS) EXPECT_EQ(score_of(fen), flipped_score_of(fen)) << fen;
    // The start position is its own mirror image.
    EXPECT_EQ(score_of(POSITIONS[0]), 0);
}

TEST_F(DefaultNetwork, MaterialAndPlacementAreSound) {
    // An extra piece is worth roughly its value, for the side that has it.
    const int32_t queen_up = score_of("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_GT(queen_up, 800);
    EXPECT_EQ(score_of("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), -queen_up);
    const int32_t pawn_up = score_of("rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_GT(pawn_up, 40);
    EXPECT_LT(pawn_up, queen_up / 5);
    // A centralised knight beats one in the corner.
    EXPECT_GT(score_of("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1"), score_of("4k3/8/8/8/8/8/8/N3K3 w - - 0 1"));
    // In the endgame the king belongs in the centre.
    EXPECT_GT(score_of("8/8/8/4k3/8/3K4/8/8 w - - 0 1") - score_of("8/8/8/4k3/8/8/8/K7 w - - 0 1"), 20);
    // In the middle game the pawn in front of a castled king is worth more
    // there than advanced.
    EXPECT_GT(score_of("rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - - 0 1"),
              score_of("rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P1P1/5N2/PPPP1P1P/RNBQ1RK1 w - - 0 1"));
}

TEST_F(DefaultNetwork, MostMaterialIsWorthItsPieceValues) {
    // Nine queens, both rooks, bishops and knights against a bare king: the
    // most material one side can have, 28,606 by piece_value. The network
    // follows the material this far; a 32-bit skip-term product that
    // overflowed would throw the value far off.
    const char* most = "7k/6NN/8/8/8/Q7/QQQQQQQQ/R1B1KB1R w - - 0 1";
    const int32_t v = score_of(most);
    EXPECT_GT(v, 28606 * 8 / 10);
    EXPECT_LT(v, 28606 * 12 / 10);
    EXPECT_EQ(flipped_score_of(most), v);
}

TEST(DenseNetwork, ColourFlipGivesTheSameValueForTheSideToMove) {
    std::ifstream file(VARKON_DENSE_NETWORK_PATH, std::ios::binary);
    if (!file) GTEST_SKIP() << "dense test network not built";
    Tavrek::Test::init_board_tables();
    allocate_network();
    ASSERT_TRUE(read_network(file));
    current_network_name = "dense";
    for (const char* fen : POSITIONS) {
        Board b(fen);
        int32_t complexity = -1;
        const int32_t v = score_position(b.pos, &complexity);
        EXPECT_GE(complexity, 0);
        EXPECT_EQ(v, flipped_score_of(fen)) << fen;
    }
}
