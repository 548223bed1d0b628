// Several threads probing and storing one table at once, as search threads
// do. The accesses are lock-free by design; under ThreadSanitizer this test
// fails if any of them is a plain (racy) access.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "search/tt.h"

namespace Tavrek {
namespace {

TEST(TTConcurrency, ThreadsShareTheTableWithoutLocks) {
    transposition_table.resize(1, 2);
    transposition_table.new_search();
    constexpr int THREADS = 4;
#ifdef VARKON_SANITIZED
    constexpr int OPS = 20000;
#else
    constexpr int OPS = 400000;
#endif
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([t] {
            uint64_t s = 0x9E3779B97F4A7C15ULL * uint64_t(t + 1);
            for (int i = 0; i < OPS; ++i) {
                s ^= s >> 12;
                s ^= s << 25;
                s ^= s >> 27;
                // Few distinct keys, so the threads meet in the same slots.
                const Key key = (s * 0x2545F4914F6CDD1DULL) & 0xFFC000000000FFFFULL;
                auto [slot, found] = transposition_table.probe(key);
                if (found) {
                    ASSERT_GE(slot->depth(), -6);
                }
                slot->store(key, Value(int(s % 2000) - 1000), s & 1, BoundKind(s % 4), int(s % 40) - 6,
                            Move(s >> 48 & 0xFFF), Value(int((s >> 20) % 500)));
            }
        });
    for (std::thread& w : workers) w.join();

    // Whatever mix of writes a slot ended with, every field decodes within
    // its range and the clusters of other keys are untouched.
    int occupied = 0;
    for (uint64_t c = 0; c < transposition_table.cluster_count(); ++c)
        for (const TTSlot& slot : transposition_table.cluster_of(c << 49)->slot) {
            if (!slot.depth_code()) continue;
            ++occupied;
            EXPECT_LE(slot.depth(), 33);
            EXPECT_EQ(slot.gen_bound() & 0xF8, transposition_table.generation());
        }
    EXPECT_GT(occupied, 0);
    EXPECT_LE(occupied, 3 * 1024);  // the keys reach 1024 of the 2^15 clusters
}

}  // namespace
}  // namespace Tavrek
