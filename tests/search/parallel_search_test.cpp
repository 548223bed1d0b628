// Several threads searching at once over the one shared table, each with its
// own position, frames and histories, the way the pool's threads do. Under
// ThreadSanitizer any unintended sharing shows up as a reported race.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "search/search_driver.h"
#include "search/search_test_env.h"
#include "search/worker_pool.h"

namespace Tavrek {
namespace {

TEST(ParallelSearch, ThreadsShareOnlyTheTable) {
    Testing::init_search_tables();
    constexpr size_t THREADS = 4;
    worker_pool.resize(THREADS, 16);
    worker_pool.stop = false;
    time_manager.start_time = monotonic_ms();
#ifdef VARKON_SANITIZED
    const int depth = 7;
#else
    const int depth = 11;
#endif
    struct Job {
        const char* fen;
        Value mate;  // 0: no mate expected
    };
    const Job jobs[THREADS] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", MATE_SCORE - 3},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    std::vector<Testing::FixedDepthResult> results(THREADS);
    std::vector<std::thread> runners;
    for (size_t i = 0; i < THREADS; ++i)
        runners.emplace_back(
            [&, i] { results[i] = Testing::search_fixed_depth(*worker_pool[i], jobs[i].fen, depth); });
    for (std::thread& r : runners) r.join();

    for (size_t i = 0; i < THREADS; ++i) {
        EXPECT_NE(results[i].best, MOVE_NONE) << jobs[i].fen;
        EXPECT_GT(results[i].nodes, 0u) << jobs[i].fen;
        if (jobs[i].mate) {
            EXPECT_EQ(results[i].score, jobs[i].mate) << jobs[i].fen;
        } else {
            EXPECT_LT(std::abs(results[i].score), DECISIVE_LIMIT) << jobs[i].fen;
        }
    }
    worker_pool.resize(0, 16);
}

}  // namespace
}  // namespace Tavrek
