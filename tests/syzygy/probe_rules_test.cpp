// How the probes resolve captures and pawn moves before reading a table,
// and what they answer when a table is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_tree.h"
#include "syzygy/probe.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek::Testing {
namespace {

using namespace Syzygy;

struct Probe {
    int wdl, wdl_status, dtz, dtz_status;
};

Probe probe(const std::string& fen) {
    TestPosition tp(fen);
    TBProbeStatus ws = PROBE_OK, ds = PROBE_OK;
    Probe p;
    p.wdl = wdl_score(tp.pos, &ws);
    p.dtz = dtz_score(tp.pos, &ds);
    p.wdl_status = ws;
    p.dtz_status = ds;
    return p;
}

TEST(ProbeRules, AnswersThatNeedNoTable) {
    load_tables("");
    // The two kings alone are a draw.
    Probe p = probe("8/8/3k4/8/8/4K3/8/8 w - - 0 1");
    EXPECT_EQ(p.wdl, WDL_DRAW);
    EXPECT_EQ(p.wdl_status, PROBE_OK);
    EXPECT_EQ(p.dtz, 0);
    // The only move takes the rook: the capture's outcome, without the
    // position's own table.
    p = probe("k7/8/8/8/8/8/1r6/K7 w - - 0 1");
    EXPECT_EQ(p.wdl, WDL_DRAW);
    EXPECT_EQ(p.wdl_status, PROBE_ZEROING_BEST_MOVE);
    EXPECT_EQ(p.dtz, 0);
    EXPECT_EQ(p.dtz_status, PROBE_ZEROING_BEST_MOVE);
    // Any other position needs its table.
    p = probe("k7/8/1K6/8/8/8/7Q/8 w - - 0 1");
    EXPECT_EQ(p.wdl, WDL_DRAW);
    EXPECT_EQ(p.wdl_status, PROBE_FAILED);
    EXPECT_EQ(p.dtz, 0);
    EXPECT_EQ(p.dtz_status, PROBE_FAILED);
}

TEST(ProbeRules, WinningCaptureAndStoredValues) {
    load_tables(repo_tables());
    const struct {
        const char* fen;
        Probe expected;
    } cases[] = {
        // Qxc2 wins: settled by the capture, DTZ 1.
        {"8/8/8/8/3k4/8/2r5/K1Q5 w - - 0 1", {WDL_WIN, PROBE_ZEROING_BEST_MOVE, 1, PROBE_ZEROING_BEST_MOVE}},
        // Mate in one is one ply to mate.
        {"k7/8/1K6/8/8/8/7Q/8 w - - 0 1", {WDL_WIN, PROBE_OK, 1, PROBE_OK}},
        // The DTZ table holds only the winning side: the mated side's
        // one-ply search finds no move.
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", {WDL_LOSS, PROBE_OK, -1, PROBE_OTHER_SIDE_STORED}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Probe p = probe(c.fen);
        EXPECT_EQ(p.wdl, c.expected.wdl);
        EXPECT_EQ(p.wdl_status, c.expected.wdl_status);
        EXPECT_EQ(p.dtz, c.expected.dtz);
        EXPECT_EQ(p.dtz_status, c.expected.dtz_status);
    }
}

class MissingDtz : public Test::TempTreeFixture {
protected:
    MissingDtz() : TempTreeFixture("varkon_tb_missing_dtz_") {}
    void TearDown() override {
        load_tables("");
        TempTreeFixture::TearDown();
    }
};

TEST_F(MissingDtz, WdlSucceedsDtzFails) {
    std::filesystem::copy_file(repo_tables() + "/KQvK.rtbw", root() + "/KQvK.rtbw");
    // A folder where the DTZ file should be counts as no file.
    std::filesystem::create_directories(root() + "/KQvK.rtbz");
    load_tables(root());
    const Probe p = probe("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1");
    EXPECT_EQ(p.wdl, WDL_WIN);
    EXPECT_EQ(p.wdl_status, PROBE_OK);
    EXPECT_EQ(p.dtz, 0);
    EXPECT_EQ(p.dtz_status, PROBE_FAILED);
}

}  // namespace
}  // namespace Tavrek::Testing
