// The root node's own rules: which moves a line searches, how candidates are
// scored after a fail high or low, and that later MultiPV lines leave the
// table alone.
#include <gtest/gtest.h>

#include "search/search_driver.h"
#include "search/search_test_env.h"
#include "search/worker_pool.h"

namespace Tavrek {
namespace {

class RootSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Testing::init_search_tables();
        worker_pool.resize(1, 16);
    }
    static void TearDownTestSuite() { worker_pool.resize(0, 16); }

    // A thread whose root candidates were ranked by a short search.
    void SetUp() override {
        Testing::fresh_game();
        Testing::search_fixed_depth("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3);
        stack_ = std::make_unique<SearchStack>();
        root_ = stack_->init(th().history);
        th().root_depth = 4;
        th().pv_idx = 0;
        th().pv_last = th().root_moves.size();
        th().best_move_changes = 0;
    }

    Thread& th() { return *worker_pool[0]; }
    Value search(Value alpha, Value beta, int depth) {
        return Search::alpha_beta_root(th().root_pos, root_, alpha, beta, depth);
    }

    std::unique_ptr<SearchStack> stack_;
    SearchFrame* root_ = nullptr;
};

TEST_F(RootSearch, FailHighReportsBetaAsALowerBound) {
    const Move first = th().root_moves[0].pv[0];
    const Value v = search(-2000, -1000, 4);
    EXPECT_GE(v, -1000);
    const RootCandidate& rm = th().root_moves[0];
    EXPECT_EQ(rm.pv[0], first);
    EXPECT_EQ(rm.score, v);
    EXPECT_EQ(rm.uci_score, -1000);
    EXPECT_TRUE(rm.score_lower_bound);
    EXPECT_FALSE(rm.score_upper_bound);
    // The cut-off came at the first move: the others were not searched now.
    for (size_t i = 1; i < th().root_moves.size(); ++i) EXPECT_FALSE(th().root_moves[i].score_lower_bound);
}

TEST_F(RootSearch, FailLowScoresOnlyTheFirstMove) {
    const Value v = search(1000, 2000, 4);
    EXPECT_LE(v, 1000);
    const RootCandidate& first = th().root_moves[0];
    EXPECT_NE(first.score, -INFINITE_SCORE);
    EXPECT_LE(first.score, 1000);
    EXPECT_EQ(first.uci_score, 1000);
    EXPECT_TRUE(first.score_upper_bound);
    for (size_t i = 1; i < th().root_moves.size(); ++i)
        EXPECT_EQ(th().root_moves[i].score, -INFINITE_SCORE) << i;
    // No best move changed: only the first move was scored.
    EXPECT_EQ(th().best_move_changes, 0u);
}

TEST_F(RootSearch, LineSearchesOnlyItsGroupAndStoresNothing) {
    // Line 1 of a MultiPV search over candidates 1..4. A searched candidate's
    // average moves away from a value no search returns.
    for (RootCandidate& rc : th().root_moves) rc.average_score = 12345;
    th().pv_idx = 1;
    th().pv_last = 5;
    const Key key = th().root_pos.rule50_adjusted_key();
    transposition_table.clear(1);
    search(-INFINITE_SCORE, INFINITE_SCORE, 4);

    for (size_t i = 0; i < th().root_moves.size(); ++i) {
        const bool in_line = i >= 1 && i < 5;
        EXPECT_EQ(th().root_moves[i].average_score != 12345, in_line) << i;
    }
    // Only the static value of the root reached the table, not a result.
    auto [slot, found] = transposition_table.probe(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(slot->bound(), BOUND_NONE);
    EXPECT_EQ(slot->depth(), -6);

    // Line 0 stores its result.
    th().pv_idx = 0;
    th().pv_last = th().root_moves.size();
    search(-INFINITE_SCORE, INFINITE_SCORE, 4);
    auto [slot0, found0] = transposition_table.probe(key);
    ASSERT_TRUE(found0);
    EXPECT_NE(slot0->bound(), BOUND_NONE);
    EXPECT_GE(slot0->depth(), 2);
}

}  // namespace
}  // namespace Tavrek
