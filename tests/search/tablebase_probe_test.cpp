// The tablebase probe of the node searches: when it probes, and the value
// and bound a probed outcome gives with and without the fifty-move rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "search/search_driver.h"
#include "search/search_test_env.h"
#include "search/worker_pool.h"
#include "syzygy/registry.h"
#include "syzygy/root_ranking.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek {
namespace {

class TablebaseProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Testing::init_search_tables();
        worker_pool.resize(1, 16);
    }
    static void TearDownTestSuite() { worker_pool.resize(0, 16); }
    void SetUp() override { Testing::fresh_game(); }
    void TearDown() override {
        Testing::load_tables("");
        Syzygy::tb_search_config = {};
    }

    // A non-PV node of the position at ply 0 with the window (alpha, alpha + 1).
    Value scout(const std::string& fen, Value alpha, int depth, uint64_t& tb_hits) {
        Thread& th = *worker_pool[0];
        th.root_pos.set_from_fen(fen, false, &th.root_state, &th);
        th.root_depth = 10;
        th.root_delta = 2 * INFINITE_SCORE;
        th.tb_hits = 0;
        worker_pool.stop = false;
        auto stack = std::make_unique<SearchStack>();
        const Value v =
            Search::alpha_beta_scout(th.root_pos, stack->init(th.history), alpha, alpha + 1, depth, false);
        tb_hits = th.tb_hits;
        return v;
    }
};

TEST_F(TablebaseProbe, ProbesOnlyWithinItsLimits) {
    Testing::load_tables(Testing::repo_tables());
    const struct {
        const char* fen;
        int probe_limit, depth;
        bool probed;
    } cases[] = {
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 4, 1, true},     // fewer pieces than the limit: any depth
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 3, 6, true},     // at the limit from the probe depth on
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 3, 4, false},    // ... not below it
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 3 9", 4, 6, false},    // the fifty-move counter has run
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 4, 6, false},    // castling rights
        {"8/8/8/3k4/8/8/2P5/Q3K3 w - - 0 1", 3, 6, false},  // more pieces than the limit
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 0, 6, false},    // a limit of 0: never
    };
    for (const auto& c : cases) {
        Testing::fresh_game();
        Syzygy::tb_search_config = {true, 5, c.probe_limit, false};
        uint64_t hits = 0;
        scout(c.fen, -100, c.depth, hits);
        EXPECT_EQ(hits > 0, c.probed) << c.fen << " limit " << c.probe_limit << " depth " << c.depth;
    }
}

TEST_F(TablebaseProbe, WinIsALowerBoundAtItsDistance) {
    Testing::load_tables(Testing::repo_tables());
    Syzygy::tb_search_config = {true, 1, 4, false};
    uint64_t hits = 0;
    EXPECT_EQ(scout("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 100, 3, hits), TB_WIN_SCORE);
    EXPECT_EQ(hits, 1u);
}

TEST_F(TablebaseProbe, BlessedLossWithAndWithoutTheFiftyMoveRule) {
    if (!Testing::shared_tables_present()) GTEST_SKIP() << "shared 5-piece tables absent";
    Testing::load_tables(Testing::shared_tables());
    // KBBvKN, a blessed loss for black (probe oracle: WDL -1).
    const std::string fen = "3n4/7B/8/K7/8/8/1B1k4/8 b - - 0 1";
    uint64_t hits = 0;
    Syzygy::tb_search_config = {true, 1, 5, false};
    EXPECT_EQ(scout(fen, -100, 3, hits), -2);  // exact, so returned whatever the window
    EXPECT_EQ(hits, 1u);
    Testing::fresh_game();
    Syzygy::tb_search_config = {false, 1, 5, false};
    EXPECT_EQ(scout(fen, -100, 3, hits), -TB_WIN_SCORE);  // lost, an upper bound below alpha
    EXPECT_EQ(hits, 1u);
}

}  // namespace
}  // namespace Tavrek
