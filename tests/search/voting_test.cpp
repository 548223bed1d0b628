#include "search/voting.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tavrek {
namespace {

struct VoteCase {
    const char* name;
    std::vector<VoteEntry> threads;
    size_t expected;
};

constexpr Move A = 100, B = 200, C = 300;

TEST(Voting, Table) {
    const VoteCase cases[] = {
        {"single thread", {{A, 10, 10, 5}}, 0},
        // Equal sums for one move: the larger own weight (34 * 12 > 14 * 10) reports it.
        {"agreement: the stronger line of the move is reported", {{A, 10, 10, 5}, {A, 30, 12, 5}}, 1},
        // lowest 0: main votes (0+14)*10 = 140 for A; workers (20+14)*10 = 340 each for B.
        {"two workers outvote the main thread", {{A, 0, 10, 5}, {B, 20, 10, 5}, {B, 20, 10, 5}}, 1},
        // A: (50+14)*10 = 640; B: 14*10 + 14*10 = 280.
        {"one strong main thread beats two weak workers", {{A, 50, 10, 5}, {B, 0, 10, 5}, {B, 0, 10, 5}}, 0},
        // Same move sums: the later thread takes over only with a larger own weight and pv > 2.
        {"equal votes: deeper line wins", {{A, 10, 5, 3}, {A, 10, 9, 3}}, 1},
        {"equal votes: short pv has no weight", {{A, 10, 5, 3}, {A, 10, 9, 2}}, 0},
        {"mate score wins over votes", {{A, 50, 20, 5}, {B, 20, 20, 5}, {B, 20, 20, 5}, {C, 31990, 3, 3}}, 3},
        {"bigger mate wins among mates", {{A, 31980, 10, 5}, {B, 31990, 8, 5}, {C, 31985, 12, 5}}, 1},
        {"mated main thread yields to any better score", {{A, -31990, 10, 5}, {B, -100, 10, 5}}, 1},
        {"a mated worker never wins the vote", {{A, 10, 10, 5}, {B, -31990, 30, 5}, {B, -31990, 30, 5}}, 0},
        {"tablebase band counts as decisive", {{A, 40, 20, 5}, {B, 31600, 1, 2}}, 1},
        {"unscored candidate of an interrupted thread", {{A, -32001, 0, 1}, {B, 30, 4, 4}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_best_thread(c.threads.data(), c.threads.size()), c.expected);
    }
}

}  // namespace
}  // namespace Tavrek
