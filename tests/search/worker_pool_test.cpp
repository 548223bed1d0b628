// The worker pool: resizing, parked threads with their own 8 MiB stacks, the
// reduction table and the history reset.
#include "search/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "search/tt.h"

namespace Tavrek {
namespace {

size_t stack_size_of(const Thread& t) {
    pthread_attr_t attr;
    EXPECT_EQ(pthread_getattr_np(t.native_handle(), &attr), 0);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(WorkerPool, ResizeSequenceKeepsEveryThreadParkedWithItsStack) {
    // The last reduction of the table grows with the thread count.
    const struct {
        size_t threads;
        int32_t r255;
    } steps[] = {{1, 112}, {3, 115}, {8, 118}, {9, 118}, {2, 114}, {1, 112}};
    for (const auto& step : steps) {
        const size_t n = step.threads;
        worker_pool.resize(n, 1);
        ASSERT_EQ(worker_pool.size(), n);
        EXPECT_NE(dynamic_cast<MainThread*>(worker_pool[0]), nullptr);
        for (size_t i = 0; i < n; ++i) {
            Thread* t = worker_pool[i];
            EXPECT_EQ(t->idx, i);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 64, 0u);
            if (i > 0) {
                EXPECT_EQ(dynamic_cast<MainThread*>(t), nullptr);
            }
            // Returns only when the thread has parked on its condition.
            t->wait_until_idle();
            EXPECT_EQ(stack_size_of(*t), SEARCH_THREAD_STACK_BYTES) << "thread " << i;
        }
        // The table is cleared with one slice per thread, the reductions follow
        // the thread count.
        EXPECT_EQ(transposition_table.cluster_count(), 32768u);
        EXPECT_EQ(reduction_table[255], step.r255) << n << " threads";
    }
    worker_pool.resize(0, 1);
    EXPECT_TRUE(worker_pool.empty());
}

TEST(WorkerPool, ResizeToZeroLeavesTableAndReductionsAlone) {
    worker_pool.resize(2, 2);
    const int32_t r8 = reduction_table[8];
    worker_pool.resize(0, 1);
    EXPECT_TRUE(worker_pool.empty());
    EXPECT_EQ(transposition_table.cluster_count(), 65536u);
    EXPECT_EQ(reduction_table[8], r8);
    clear_search_histories();  // on an empty pool: nothing to do, no crash
}

TEST(WorkerPool, ResizeToTheSameCountRebuildsEverything) {
    worker_pool.resize(2, 1);
    worker_pool[1]->history.main_history[WHITE][100] = 77;
    transposition_table.cluster_of(0)->slot[0].store(0, 5, false, BOUND_EXACT, 4, 0, 0);
    worker_pool.resize(2, 1);
    EXPECT_EQ(worker_pool[1]->history.main_history[WHITE][100], 0);
    EXPECT_FALSE(transposition_table.probe(0).found);
    worker_pool.resize(0, 1);
}

// With the address space capped just above what the process already uses,
// neither a thread record (about 9 MB) nor an 8 MiB stack can be had: the
// resize ends with a message and status 1 instead of hanging or throwing.
TEST(WorkerPoolDeath, ThreadWithoutMemoryEndsWithAMessage) {
#ifdef VARKON_SANITIZED
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto cap_address_space = [] {
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(4) << 20);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
    };
    EXPECT_EXIT(
        {
            cap_address_space();
            worker_pool.resize(2, 1);
        },
        ::testing::ExitedWithCode(1), "^Failed to (allocate memory for|create) search thread 0");
#endif
}

TEST(ReductionTable, Values) {
    struct Case {
        size_t threads;
        int32_t r2, r3, r4, r8, r255;
    };
    for (const Case& c : {Case{1, 14, 22, 28, 42, 112}, Case{1024, 16, 26, 33, 49, 132}}) {
        build_reduction_table(c.threads);
        EXPECT_EQ(reduction_table[0], 0);
        EXPECT_EQ(reduction_table[1], 0);
        EXPECT_EQ(reduction_table[2], c.r2);
        EXPECT_EQ(reduction_table[3], c.r3);
        EXPECT_EQ(reduction_table[4], c.r4);
        EXPECT_EQ(reduction_table[8], c.r8);
        EXPECT_EQ(reduction_table[255], c.r255);
    }
}

TEST(WorkerPool, ClearSearchHistoriesSetsTheStartValues) {
    worker_pool.resize(2, 1);
    for (Thread* t : worker_pool) {
        t->history.counter_moves[3][4] = 99;
        t->history.main_history[BLACK][4095] = -5;
        t->history.capture_history[15][63][7] = 12;
        t->history.continuation_history[1][1][15][63][15][63] = 400;
        t->history.pawn_history[511][9][0] = 3;
    }
    MainThread* m = worker_pool.main();
    m->best_previous_score = 12;
    m->best_previous_average_score = 13;
    m->previous_time_reduction = 0.5;
    m->calls_count = 400;

    clear_search_histories();
    for (Thread* t : worker_pool) {
        const HistoryTables& h = t->history;
        EXPECT_EQ(h.counter_moves[3][4], MOVE_NONE);
        EXPECT_EQ(h.main_history[BLACK][4095], 0);
        EXPECT_EQ(h.capture_history[15][63][7], 0);
        EXPECT_EQ(h.pawn_history[511][9][0], 0);
        EXPECT_EQ(h.continuation_history[1][1][15][63][15][63], -71);
        EXPECT_EQ(h.continuation_history[0][0][0][0][0][0], -71);
    }
    EXPECT_EQ(m->best_previous_score, 32001);
    EXPECT_EQ(m->best_previous_average_score, 32001);
    EXPECT_EQ(m->previous_time_reduction, 1.0);
    EXPECT_EQ(m->calls_count, 0);
    worker_pool.resize(0, 1);
}

}  // namespace
}  // namespace Tavrek
