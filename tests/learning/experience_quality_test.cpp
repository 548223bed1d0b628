// The quality of a stored move along its stored line, and the rule that
// pauses learning for the rest of a game.
#include "learning/experience_quality.h"

#include <gtest/gtest.h>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "learning/experience_fixture.h"
#include "learning/experience_learning.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;
using Testing::START_POSITION;
using Testing::TestPosition;

class ExperienceQuality : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::init_board_tables();
        Experience::experience_store = std::make_unique<ExperienceData>();
    }
    void TearDown() override { Experience::destroy_store(); }

    // Stores a move of the position that `moves` (UCI text) lead to from the
    // start position; returns its entry's record.
    Record store(const std::string& moves, const std::string& move, int32_t value, int32_t depth,
                 uint16_t count) {
        TestPosition p(START_POSITION);
        std::istringstream is(moves);
        for (std::string m; is >> m;) EXPECT_TRUE(p.play(m)) << m;
        std::string text = move;
        const Record r{p.pos.rule50_adjusted_key(), uint32_t(UCI::parse_move(p.pos, text)), value, depth,
                       count};
        EXPECT_NE(r.move, 0u) << move;
        Experience::experience_store->add_learned(make_entry(r), ExperienceData::Source::PrincipalVariation);
        return r;
    }

    Experience::LineQuality quality(const Record& r, Position& pos, int importance) {
        const std::string fen = pos.to_fen();
        const Key key = pos.key();
        const Experience::LineQuality q = Experience::line_quality(make_entry(r), pos, importance);
        EXPECT_EQ(pos.to_fen(), fen) << "the position comes back as it was";
        EXPECT_EQ(pos.key(), key);
        return q;
    }
};

TEST_F(ExperienceQuality, WithoutAStoredReplyTheQualityIsTheCount) {
    const Record e4 = store("", "e2e4", 30, 20, 7);
    TestPosition root(START_POSITION);
    for (int importance : {0, 1, 5, 10}) {
        const Experience::LineQuality q = quality(e4, root.pos, importance);
        EXPECT_EQ(q.quality, 7) << importance;
        EXPECT_FALSE(q.draw);
    }
}

TEST_F(ExperienceQuality, EachSidesTrendAlongTheLineCounts) {
    const Record e4 = store("", "e2e4", 30, 20, 2);
    store("e2e4", "e7e5", -20, 20, 1);
    store("e2e4 e7e5", "g1f3", 40, 20, 1);
    TestPosition root(START_POSITION);
    // White's values rise by 10 over two steps, on top of the count 2:
    // (5 x 2 + 5 x 12 / 2) / 10.
    EXPECT_EQ(quality(e4, root.pos, 5).quality, 4);
    // Importance 0 looks at the count alone, and only at the first move.
    EXPECT_EQ(quality(e4, root.pos, 0).quality, 2);

    // Black's values then rise by 30, which counts against white's move:
    // (10 + 5 x (12 - 30) / 3) / 10, truncated toward zero.
    store("e2e4 e7e5 g1f3", "b8c6", 10, 20, 1);
    EXPECT_EQ(quality(e4, root.pos, 5).quality, -2);
}

TEST_F(ExperienceQuality, TheLineFollowsTheBestEntryOfEachPosition) {
    const Record e4 = store("", "e2e4", 30, 20, 2);
    store("e2e4", "c7c5", -300, 20, 1);  // outranked below
    store("e2e4", "e7e5", 100, 20, 1);
    store("e2e4 e7e5", "g1f3", 40, 20, 1);
    store("e2e4 c7c5", "g1f3", 900, 20, 1);  // never reached
    TestPosition root(START_POSITION);
    EXPECT_EQ(quality(e4, root.pos, 5).quality, 4);
}

TEST_F(ExperienceQuality, ALineThatRepeatsAPositionOfTheGameIsADraw) {
    // The game so far: 1. Nf3 Nf6 2. Nc3 Nc6. The stored line takes the
    // knights back home, reaching the position after 1. Nf3 Nf6 again.
    const std::string game = "g1f3 g8f6 b1c3 b8c6";
    const Record back = store(game, "c3b1", 10, 20, 3);
    store(game + " c3b1", "c6b8", 10, 20, 1);
    const Record other = store(game, "e2e4", 10, 20, 3);
    TestPosition root(START_POSITION);
    std::istringstream is(game);
    for (std::string m; is >> m;) root.play(m);
    EXPECT_TRUE(quality(back, root.pos, 5).draw);
    EXPECT_FALSE(quality(other, root.pos, 5).draw);
    EXPECT_FALSE(quality(back, root.pos, 0).draw) << "importance 0 tests the first move only";
}

TEST_F(ExperienceQuality, AnEntryThatCannotBePlayedRatesZero) {
    TestPosition root(START_POSITION);
    const Key key = root.pos.rule50_adjusted_key();
    const Record cases[] = {
        {key, 0x31C + (1u << 16), 30, 20, 5} /* legal move, junk above 16 bits: playable */,
        {key, 0x41C, 30, 20, 5} /* a piece that is not there */,
        {key, 0x31C, 30, 0, 5} /* depth 0 */,
        {key, 0x31C, 30, 246, 5} /* depth past the search's limit */,
        {key, 0x31C, 32001, 20, 5} /* value beyond a mate */,
    };
    EXPECT_EQ(quality(cases[0], root.pos, 5).quality, 5);
    for (size_t i = 1; i < std::size(cases); ++i) {
        const Experience::LineQuality q = quality(cases[i], root.pos, 5);
        EXPECT_EQ(q.quality, 0) << i;
        EXPECT_FALSE(q.draw) << i;
    }
}

struct PauseCase {
    int ply;
    Value score;
    int pieces;
    bool pauses;
};

TEST(LearningPause, DecidedLongOrNearlyOverGames) {
    const PauseCase cases[] = {
        {121, 51, 32, true},   {121, 52, 32, false},  {120, 51, 32, false},
        {121, -900, 32, true}, {100, -521, 32, true}, {100, -520, 32, false},
        {100, 521, 32, true},  {100, 520, 32, false}, {150, NO_SCORE, 32, false},
        {201, 100, 32, true},  {200, 100, 32, false}, {201, NO_SCORE, 32, true},
        {10, 0, 8, true},      {10, 0, 9, false},     {10, NO_SCORE, 8, true},
    };
    for (const PauseCase& c : cases)
        EXPECT_EQ(Experience::learning_pause_due(c.ply, c.score, c.pieces), c.pauses)
            << "ply " << c.ply << ", score " << c.score << ", pieces " << c.pieces;
}

}  // namespace
}  // namespace Tavrek::Test
