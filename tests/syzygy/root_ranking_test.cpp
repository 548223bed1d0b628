// Root ranking: ranks and scores by distance within the fifty-move horizon,
// the fall-back to outcomes, and the probe settings a search gets.
#include "syzygy/root_ranking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "board/movegen.h"
#include "support/temp_tree.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek::Testing {
namespace {

using namespace Syzygy;

std::vector<TBRootMove> ranked(TestPosition& tp, const TBOptions& options = {}) {
    std::vector<TBRootMove> moves;
    for (const ScoredMove& sm : MoveList(tp.pos)) moves.push_back({sm.move});
    const std::string before = tp.pos.to_fen();
    rank_root_moves(tp.pos, moves, options);
    EXPECT_EQ(tp.pos.to_fen(), before) << "position not restored";
    return moves;
}

const TBRootMove& find(const std::vector<TBRootMove>& moves, TestPosition& tp, std::string text) {
    const Move m = UCI::parse_move(tp.pos, text);
    for (const TBRootMove& rm : moves)
        if (rm.move == m) return rm;
    ADD_FAILURE() << "no root move " << text;
    return moves.front();
}

class RootRanking : public ::testing::Test {
protected:
    void SetUp() override { load_tables(repo_tables()); }
    // Searches that later tests run must not probe.
    void TearDown() override {
        load_tables("");
        tb_search_config = {};
    }
};

TEST_F(RootRanking, MateInOneLeadsNearTheFiftyMoveHorizon) {
    // With 98 plies gone only the mate (DTZ 1) stays within the horizon.
    TestPosition tp("k7/8/1K6/8/8/8/7Q/8 w - - 98 80");
    const auto moves = ranked(tp);
    std::string mate = "h2h8";
    EXPECT_EQ(moves.front().move, UCI::parse_move(tp.pos, mate));
    EXPECT_EQ(moves.front().tb_rank, TB_WIN_RANK);
    EXPECT_EQ(moves.front().tb_score, TB_WIN_SCORE);
    EXPECT_LT(moves[1].tb_rank, TB_WIN_RANK);
    EXPECT_TRUE(tb_search_config.root_in_tables);
    // Ranked by distance, the search has nothing to learn from probing.
    EXPECT_EQ(tb_search_config.probe_limit, 0);
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_LE(moves[i].tb_rank, moves[i - 1].tb_rank);
}

// The children below are probe-oracle positions: Qf3-f1 leaves black to move
// at DTZ -12, so the move is 13 plies from zeroing; Kg7-f7 leaves white to
// move at DTZ 17, so the move loses at 18.
TEST_F(RootRanking, RanksAndScoresByDistanceAndCounter) {
    const struct {
        std::string fen, move;
        bool rule50;
        int32_t rank;
        Value score;
    } cases[] = {
        {"8/8/8/5K2/8/5Q2/3k4/8 w - - 0 1", "f3f1", true, TB_WIN_RANK, TB_WIN_SCORE},
        // 13 + 90 = 103 plies: past the horizon, a small win.
        {"8/8/8/5K2/8/5Q2/3k4/8 w - - 90 1", "f3f1", true, TB_WIN_RANK - 103, 100},
        {"8/8/8/5K2/8/5Q2/3k4/8 w - - 90 1", "f3f1", false, TB_WIN_RANK - 103, TB_WIN_SCORE},
        {"8/6k1/8/8/8/2R3B1/8/1K6 b - - 0 1", "g7f7", true, -TB_WIN_RANK, -TB_WIN_SCORE},
        // 2 x 18 + 90 >= 100: the loss may be saved by the counter.
        {"8/6k1/8/8/8/2R3B1/8/1K6 b - - 90 1", "g7f7", true, -TB_WIN_RANK + 108, -95},
        {"8/6k1/8/8/8/2R3B1/8/1K6 b - - 90 1", "g7f7", false, -TB_WIN_RANK + 108, -TB_WIN_SCORE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen + " " + c.move + (c.rule50 ? "" : " without the fifty-move rule"));
        TestPosition tp(c.fen);
        const auto moves = ranked(tp, {c.rule50, 1, 7});
        const TBRootMove& rm = find(moves, tp, c.move);
        EXPECT_EQ(rm.tb_rank, c.rank);
        EXPECT_EQ(rm.tb_score, c.score);
    }
}

TEST_F(RootRanking, RepetitionKeepsDistancesApartWithinTheHorizon) {
    TestPosition tp("8/8/8/5K2/8/5Q2/3k4/8 w - - 0 1");
    for (const char* m : {"f5g5", "d2c2", "g5f5", "c2d2"}) ASSERT_TRUE(tp.play(m));
    const auto moves = ranked(tp);
    EXPECT_EQ(find(moves, tp, "f3f1").tb_rank, TB_WIN_RANK - 13 - 4);
}

TEST_F(RootRanking, PositionsTheTablesDoNotCover) {
    const struct {
        const char* fen;
        TBOptions options;
        int32_t probe_limit, probe_depth;
    } cases[] = {
        // Castling rights: no ranking; the limit is clamped to the largest table.
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {true, 3, 7}, 4, 0},
        // More pieces than the limit.
        {"4k3/8/8/8/8/8/1P6/R3K3 w - - 0 1", {true, 3, 3}, 3, 3},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {true, 3, 2}, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen);
        for (const TBRootMove& rm : ranked(tp, c.options)) EXPECT_EQ(rm.tb_rank, 0);
        EXPECT_FALSE(tb_search_config.root_in_tables);
        EXPECT_EQ(tb_search_config.probe_limit, c.probe_limit);
        EXPECT_EQ(tb_search_config.probe_depth, c.probe_depth);
    }
    load_tables("");
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ranked(tp);
    EXPECT_EQ(tb_search_config.probe_limit, 0);
}

class RootRankingWithoutDtz : public Test::TempTreeFixture {
protected:
    RootRankingWithoutDtz() : TempTreeFixture("varkon_tb_root_wdl_") {}
    void TearDown() override {
        load_tables("");
        tb_search_config = {};
        TempTreeFixture::TearDown();
    }
};

TEST_F(RootRankingWithoutDtz, FallsBackToOutcomes) {
    std::filesystem::copy_file(repo_tables() + "/KQvK.rtbw", root() + "/KQvK.rtbw");
    load_tables(root());
    // After the shuffle, Qf3-d1, the first move generated, repeats a
    // position for the third time: a draw that needs no probe, ranked first
    // after the failed DTZ attempt.
    TestPosition tp("8/8/8/5K2/8/5Q2/3k4/8 w - - 0 1");
    for (const char* m : {"f3d1", "d2c3", "d1f3", "c3d2", "f3d1", "d2c3", "d1f3", "c3d2"})
        ASSERT_TRUE(tp.play(m));
    std::string first = "f3d1";
    ASSERT_EQ(MoveList(tp.pos).begin()->move, UCI::parse_move(tp.pos, first));
    const auto moves = ranked(tp);
    EXPECT_TRUE(tb_search_config.root_in_tables);
    const TBRootMove& repeat = find(moves, tp, "f3d1");
    EXPECT_EQ(repeat.tb_rank, 0);
    EXPECT_EQ(repeat.tb_score, 0);
    const TBRootMove& win = find(moves, tp, "f3f1");
    EXPECT_EQ(win.tb_rank, TB_WIN_RANK);
    EXPECT_EQ(win.tb_score, TB_WIN_SCORE);
    EXPECT_EQ(moves.front().tb_rank, TB_WIN_RANK);
    // Ranked by outcome with a win in hand, the search keeps probing.
    EXPECT_EQ(tb_search_config.probe_limit, 3);
}

}  // namespace
}  // namespace Tavrek::Testing
