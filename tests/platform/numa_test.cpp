/*
 * Checks the plan that assigns thread indexes to NUMA nodes, the choice of CPUs that follows from
 * it, and the real binding of a thread. The plan first fills each node's cores, then spreads the
 * second threads over the nodes in turn. numa_binding_cpus looks up an index in that plan and
 * keeps the node's CPUs that the current mask allows; nullopt means the thread stays as it is.
 */
#include "platform/numa.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

#include "platform/cpu_info.h"

namespace Tavrek {
namespace {

TEST(NumaPlan, TwoNodesSixteenCoresThirtyTwoThreads) {
    const std::vector<int> plan = numa_node_plan(2, 16, 32);
    ASSERT_EQ(plan.size(), 32u);  // index 32 and above stay unbound
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plan[i], 0) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(plan[i], 1) << i;
    // The 32 - 16 = 16 second threads alternate, so index 16 goes to node 0 and index 17 to node
    // 1.
    for (int i = 16; i < 32; ++i) EXPECT_EQ(plan[i], i % 2) << i;
}

TEST(NumaPlan, EdgeShapes) {
    struct Case {
        std::size_t nodes, cores, threads;
        std::vector<int> expected;
    };
    // For 3 nodes, 7 cores and 10 threads, each node gets 7 / 3 = 2 slots, then 10 - 7 = 3 second
    // threads follow. The plan has 9 entries, fewer than the threads.
    const Case cases[] = {
        {1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 8, 16, {}},
        // Cores not divisible by nodes: the remainder core gets no slot of
        // its own, only the second threads are spread.
        {3, 7, 10, {0, 0, 1, 1, 2, 2, 0, 1, 2}},
        {2, 4, 4, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + "/" + std::to_string(c.cores) + "/" +
                     std::to_string(c.threads));
        EXPECT_EQ(numa_node_plan(c.nodes, c.cores, c.threads), c.expected);
    }
}

// Four cores and eight threads on two nodes give the plan 0, 0, 1, 1, 0, 1, 0, 1, which the
// indexes below refer to.
CpuTopology two_node_machine() {
    CpuTopology t;
    t.nodes = {{0, 1, 4, 5}, {2, 3, 6, 7}};
    t.cores = {{0, 4}, {1, 5}, {2, 6}, {3, 7}};
    return t;
}

TEST(NumaBinding, ChoosesThePlannedNodesAllowedCpus) {
    const CpuTopology t = two_node_machine();
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(numa_binding_cpus(t, 0, all), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(numa_binding_cpus(t, 2, all), (std::vector<int>{2, 3, 6, 7}));
    EXPECT_EQ(numa_binding_cpus(t, 5, all),
              (std::vector<int>{2, 3, 6, 7}));              // 4 + 1: second threads alternate
    EXPECT_EQ(numa_binding_cpus(t, 8, all), std::nullopt);  // beyond the plan
    // Never widen a narrowed mask; a node with nothing allowed binds nothing.
    EXPECT_EQ(numa_binding_cpus(t, 0, {1, 2}), (std::vector<int>{1}));
    EXPECT_EQ(numa_binding_cpus(t, 0, {2, 3}), std::nullopt);
}

TEST(NumaBinding, OneNodeOrNoneBindsNothing) {
    CpuTopology t = two_node_machine();
    t.nodes = {{0, 1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(numa_binding_cpus(t, 0, {0, 1, 2, 3, 4, 5, 6, 7}), std::nullopt);
    t.nodes.clear();
    EXPECT_EQ(numa_binding_cpus(t, 0, {0, 1, 2, 3, 4, 5, 6, 7}), std::nullopt);
}

// Lists the calling thread's allowed CPUs in ascending order, or nothing if the mask can't be
// read.
std::vector<int> current_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

TEST(NumaBinding, LiveBindingFollowsThePlan) {
    for (const std::uint64_t index : {0u, 1u, 9u, 100000u}) {
        std::vector<int> before, after;
        // Binding changes the mask of the thread that calls it, so a worker takes it and the
        // test's own thread keeps its mask for the next index.
        std::thread worker([&] {
            before = current_cpus();
            bind_thread_to_numa_node(index);
            after = current_cpus();
        });
        worker.join();
        // The expectation is computed from this machine's topology and the mask held before, so
        // the test also holds on one node, where nothing may change.
        const std::vector<int> expected =
            numa_binding_cpus(machine_topology(), index, before).value_or(before);
        EXPECT_EQ(after, expected) << "index " << index;
    }
}

}  // namespace
}  // namespace Tavrek
