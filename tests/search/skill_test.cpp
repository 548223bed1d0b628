#include "search/skill.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

TEST(SkillLevel, EloToLevel) {
    struct {
        int32_t elo;
        double level;
    } cases[] = {
        {1320, 0.0},  // -0.311438 clamped
        {1500, 1.489243790150879},
        {2000, 4.184601368895567},
        {2500, 6.848633799912008},
        {3000, 13.753341050168652},
        {3190, 18.377662000000004},
        {9999, 19.0},  // above the option's range: clamped
    };
    for (const auto& c : cases) EXPECT_NEAR(skill_level_from_elo(c.elo), c.level, 1e-9) << c.elo;
}

TEST(SkillLevel, FromSettings) {
    SearchSettings s;
    EXPECT_FALSE(SkillLevel::from_settings(s).enabled());
    s.skill_level = 10;
    EXPECT_EQ(SkillLevel::from_settings(s).level, 10.0);
    s.skill_level = 20;
    s.limit_strength = true;
    s.uci_elo = 2000;
    const SkillLevel sk = SkillLevel::from_settings(s);
    EXPECT_TRUE(sk.enabled());
    EXPECT_NEAR(sk.level, 4.1846, 1e-4);
    EXPECT_EQ(int(sk.level) + 1, 5);  // the pick is made after iteration 5
    EXPECT_EQ(sk.best, MOVE_NONE);
}

RootCandidates candidates(std::initializer_list<Value> scores) {
    RootCandidates rm;
    Move m = 100;
    for (Value v : scores) {
        rm.emplace_back(m++);
        rm.back().score = v;
    }
    return rm;
}

// Expected picks computed independently from the generator and the push formula.
TEST(SkillLevel, PickWithFixedState) {
    struct {
        double level;
        uint64_t state;
        int expected_index;
        uint64_t state_after;
    } cases[] = {
        {0, 12345, 1, 7812230513901692169ULL},
        {0, 42, 0, 4637185482584944939ULL},
        {5, 12345, 2, 7812230513901692169ULL},
        {10, 0x9E3779B97F4A7C15ULL, 1, 12912965123806966029ULL},
        {19, 0x9E3779B97F4A7C15ULL, 2, 12912965123806966029ULL},
        {19, 42, 0, 4637185482584944939ULL},
    };
    const RootCandidates rm = candidates({100, 80, 50, -20});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.state);
        SkillLevel sk;
        sk.level = c.level;
        uint64_t state = c.state;
        EXPECT_EQ(sk.pick_move(rm, 4, state), rm[c.expected_index].pv[0]);
        EXPECT_EQ(sk.best, rm[c.expected_index].pv[0]);
        EXPECT_EQ(state, c.state_after);
    }
}

TEST(SkillLevel, SingleMoveIsAlwaysChosen) {
    const RootCandidates rm = candidates({-500});
    SkillLevel sk;
    sk.level = 0;
    uint64_t state = 7;
    EXPECT_EQ(sk.pick_move(rm, 1, state), rm[0].pv[0]);
}

TEST(SkillLevel, UnsortedListGivesBoundedPushes) {
    // Candidate 3 is far above the top (a list cut short by a stop); the
    // spread is clamped, so the pick stays among sensible moves and the
    // strongest-looking line wins by its own score.
    const RootCandidates rm = candidates({0, -10, -20, 5000});
    SkillLevel sk;
    sk.level = 0;
    uint64_t state = 12345;
    EXPECT_EQ(sk.pick_move(rm, 4, state), rm[3].pv[0]);
}

TEST(SkillLevel, ProcessGeneratorAdvances) {
    const RootCandidates rm = candidates({0, -1, -2, -3, -4, -5, -6, -7});
    SkillLevel sk;
    sk.level = 0;
    // Scores this close leave the winner to the draws; over many calls the
    // one generator must not keep returning one and the same move.
    Move first = sk.pick_move(rm, 8);
    bool differs = false;
    for (int i = 0; i < 64 && !differs; ++i) differs = sk.pick_move(rm, 8) != first;
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace Tavrek
