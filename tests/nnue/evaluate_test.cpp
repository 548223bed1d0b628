// The position value for the search, on an all-zero network so that only the
// laziness rule, the blend, the rating bonus, the damping and the clamp act.
#include "nnue/evaluate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nnue/board_setup.h"
#include "nnue/network.h"
#include "support/board_fen.h"

using namespace Tavrek;
using namespace Tavrek::Eval;

namespace {

class PositionValue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Tavrek::Test::init_board_tables();
        NNUE::allocate_network();  // zero-filled: network value 0, complexity 0
        NNUE::current_network_name = "zero";
    }
    Position& set(const std::string& fen) {
        states_ = StateList(1);
        pos_.set_from_fen(fen, false, &states_.back(), nullptr);
        return pos_;
    }
    // The material balance with the key's perturbation.
    int32_t simple() const {
        const Color us = pos_.side_to_move();
        return 208 * (pos_.count(us, PAWN) - pos_.count(Color(us ^ 1), PAWN)) + pos_.non_pawn_material(us) -
               pos_.non_pawn_material(Color(us ^ 1)) + int32_t(pos_.rule50_adjusted_key() & 7) - 3;
    }
    static EvalContext neutral() {
        EvalContext c;
        c.best_value = 0;
        return c;
    }
    StateList states_;
    Position pos_;
};

}  // namespace

TEST_F(PositionValue, LazyPathStartsAtTheThreshold) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "4k3/8/8/8/8/8/8/3QK3 b - - 0 1"}) {
        set(fen);
        const int32_t s = simple();
        ASSERT_GT(std::abs(s), 2057);
        EvalContext ctx = neutral();
        // Threshold equal to |simple|: the balance itself, damped.
        ctx.best_value = std::abs(s) - 2057;
        EXPECT_EQ(evaluate_position(pos_, ctx), s * 200 / 214) << fen;
        // One more and the network (here all zero) answers.
        ctx.best_value = -(std::abs(s) - 2056);
        EXPECT_EQ(evaluate_position(pos_, ctx), 0) << fen;
        ctx.best_value = 0;
        ctx.root_material_balance = std::abs(s) - 2056;
        EXPECT_EQ(evaluate_position(pos_, ctx), 0) << fen;
    }
}

TEST_F(PositionValue, FiftyMoveCounterWidensTheMargin) {
    // At r50 = 10 the margin is 1600 larger (and the key is still unadjusted).
    set("4k3/8/8/8/8/8/8/R2QK3 w - - 10 40");
    const int32_t s = simple();
    ASSERT_GT(s, 2057 + 1600);
    EvalContext ctx = neutral();
    ctx.best_value = std::abs(s) - 2057 - 1600;
    EXPECT_EQ(evaluate_position(pos_, ctx), s * 190 / 214);
    ctx.best_value += 1;
    EXPECT_EQ(evaluate_position(pos_, ctx), 0);
    // While best_value is -32001 every ordinary position runs the network.
    EXPECT_EQ(evaluate_position(pos_, EvalContext{}), 0);
}

TEST_F(PositionValue, RatingBonusDampingAndClamp) {
    set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    struct Case {
        int32_t bonus, expected;
    };
    const Case cases[] = {{214, 200}, {1, 0}, {-214, -200}, {69, 64}, {40000, 31507}, {-40000, -31507}};
    for (const Case& c : cases) {
        EvalContext ctx = neutral();
        ctx.rating_bonus[WHITE] = c.bonus;
        ctx.rating_bonus[BLACK] = -7777;  // only the side to move's counts
        EXPECT_EQ(evaluate_position(pos_, ctx), c.expected) << c.bonus;
    }
    // The lazy result gets the bonus, the damping and the clamp as well.
    set("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    const int32_t s = simple();
    EvalContext ctx = neutral();
    ctx.best_value = std::abs(s) - 2057;
    ctx.rating_bonus[WHITE] = 100;
    EXPECT_EQ(evaluate_position(pos_, ctx), (s + 100) * 200 / 214);
    ctx.rating_bonus[WHITE] = 40000;
    EXPECT_EQ(evaluate_position(pos_, ctx), 31507);
}

TEST_F(PositionValue, OptimismScalesWithMaterial) {
    // With a zero network the value is the optimism term alone:
    // (opt + opt * o / 512) * (m + 154) / 1024, o = |simple|.
    set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const int32_t o = std::abs(simple());
    EvalContext ctx = neutral();
    ctx.optimism[WHITE] = 1024;
    ctx.optimism[BLACK] = -5000;
    EXPECT_EQ(evaluate_position(pos_, ctx), (1024 + 1024 * o / 512) * 154 / 1024 * 200 / 214);
}

// The default network's value of material against the plain material balance
// that takes over past the laziness threshold.
namespace {

class DefaultNetworkValue : public PositionValue {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Tavrek::Test::load_default_network()); }
    // The start position without the black pieces on the named squares
    // ("a7 g8"), white to move; material is white's edge by piece_value.
    Position& odds(const std::string& squares, int32_t* material) {
        char board[65] = "RNBQKBNRPPPPPPPP                                pppppppprnbqkbnr";
        *material = 0;
        for (size_t k = 0; k + 1 < squares.size(); k += 3) {
            char& c = board[(squares[k + 1] - '1') * 8 + squares[k] - 'a'];
            *material += piece_value[std::string(" pnbrqk").find(c)];
            c = ' ';
        }
        return set(Tavrek::Test::placement_fen(board) + " w KQ - 0 1");
    }
};

}  // namespace

TEST_F(DefaultNetworkValue, MaterialEdgeRisesSteadilyAcrossTheLazinessThreshold) {
    // Each walk adds black's pieces to white's edge one at a time, with pawn
    // steps where the edge crosses 2057 and the plain balance takes over.
    const std::vector<std::vector<const char*>> walks = {
        {"", "a7", "g8", "g8 a7", "a8", "a8 a7", "a8 a7 b7", "a8 a7 b7 c7", "a8 a7 b7 c7 h7", "d8", "d8 a7",
         "d8 g8", "d8 a8"},
        {"", "g8", "g8 f8", "g8 f8 a7", "g8 f8 a7 b7", "g8 f8 a7 b7 c7", "d8"},
        {"", "f8", "f8 c8", "f8 c8 a7", "f8 c8 a7 b7", "d8"},
    };
    for (const auto& walk : walks) {
        int32_t last_material = 0;
        Value last = 0;
        bool crossed = false;
        for (const char* removed : walk) {
            int32_t material = 0;
            const Value v = evaluate_position(odds(removed, &material), neutral());
            crossed |= material >= 2057 + 4;
            if (*removed) {
                EXPECT_GT(v, last) << removed;
                EXPECT_LE(v - last, material - last_material + piece_value[PAWN]) << removed;
            }
            last = v;
            last_material = material;
        }
        EXPECT_TRUE(crossed) << "walk ends below the laziness threshold";
    }
}

TEST_F(DefaultNetworkValue, NetworkPathNeitherBendsNorReachesTheDecisiveBand) {
    // With a root far ahead in material the network answers even for the
    // most material one side can have; its value must keep rising with the
    // material and stay out of the tablebase and mate band. The knights
    // shield the black king from the queens.
    EvalContext ahead = neutral();
    ahead.root_material_balance = 30000;
    Value last = 0;
    for (int queens = 1; queens <= 8; ++queens) {
        const std::string rank2 =
            std::string(size_t(queens), 'Q') + (queens < 8 ? std::to_string(8 - queens) : "");
        const Value v = evaluate_position(set("7k/6NN/8/8/8/8/" + rank2 + "/4K3 w - - 0 1"), ahead);
        EXPECT_GT(v, last) << queens << " queens";
        last = v;
    }
    const std::string most = "7k/6NN/8/8/8/Q7/QQQQQQQQ/R1B1KB1R ";
    EXPECT_GE(evaluate_position(set(most + "w - - 0 1"), ahead), last);
    for (const EvalContext& ctx : {ahead, neutral()}) {
        EXPECT_LE(evaluate_position(set(most + "w - - 0 1"), ctx), DECISIVE_LIMIT);
        EXPECT_GE(evaluate_position(set(most + "b - - 0 1"), ctx), -DECISIVE_LIMIT);
    }
}
