/*
 * Checks the text parsers for kernel CPU lists and cache sizes, then the reader that turns a /sys
 * tree into nodes, cores and caches, and last the count of cores per node. The fixture's helpers
 * write small files in the kernel's layout under a temporary root, and each tree must be complete
 * before root() is handed to read_cpu_topology. The resulting topology then goes through
 * count_cores_per_node and cache_bytes_of_level. The last test skips the files and fills a
 * topology by hand.
 */
#include "platform/cpu_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_tree.h"

namespace Tavrek {
namespace {

namespace fs = std::filesystem;

TEST(CpuList, ParsesKernelListsAndRejectsMalformedOnes) {
    struct Case {
        const char* text;
        std::optional<std::vector<int>> expected;
    };
    // An accepted list comes back sorted and without duplicates: "5,1-2" gives 1, 2, 5 and
    // "1,1,0-1" gives 0, 1. An empty list is a valid answer and differs from nullopt, which marks
    // malformed text. One malformed item refuses the whole text, so "0-3," does not yield 0 to 3.
    const Case cases[] = {
        {"0", std::vector<int>{0}},
        {"0-3,8-11", std::vector<int>{0, 1, 2, 3, 8, 9, 10, 11}},
        {"0-3,8-11\n", std::vector<int>{0, 1, 2, 3, 8, 9, 10, 11}},
        {"5,1-2", std::vector<int>{1, 2, 5}},
        {"1,1,0-1", std::vector<int>{0, 1}},
        {"7-7", std::vector<int>{7}},
        {"", std::vector<int>{}},  // a node without CPUs has an empty cpulist
        {"\n", std::vector<int>{}},
        {"3-1", std::nullopt},
        {"0-3,", std::nullopt},
        {",0", std::nullopt},
        {"0,,1", std::nullopt},
        {"0-", std::nullopt},
        {"-1", std::nullopt},
        {"a", std::nullopt},
        {"0-3x", std::nullopt},
        {"0 - 3", std::nullopt},
        {"0-99999999", std::nullopt},  // absurd range: refused, not expanded
    };
    for (const Case& c : cases) {
        // The quotes keep the empty text and the bare newline recognisable in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parse_cpu_list(c.text), c.expected);
    }
}

TEST(CacheSize, ParsesSysfsSizes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // Suffixes are binary multiples, so "48K" is 49,152 bytes, and a bare number counts bytes. The
    // twenty nines do not fit 64 bits and must be refused, not wrapped to a small size.
    const Case cases[] = {
        {"48K", 48u * 1024},
        {"1024K\n", 1024u * 1024},
        {"32768K", 32768u * 1024},
        {"8M", 8u * 1024 * 1024},
        {"512", 512},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"12X", std::nullopt},
        {"-4K", std::nullopt},
        {"99999999999999999999K", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_cache_size(c.text), c.expected);
    }
}

// A fake /sys tree in a temporary directory.
class SysfsFixture : public Test::TempTreeFixture {
protected:
    SysfsFixture() : TempTreeFixture("varkon_sysfs_") {}
    // Writes just the sibling list; a CPU set up this way alone has no cache entries.
    void cpu(int n, const std::string& siblings) {
        write("devices/system/cpu/cpu" + std::to_string(n) + "/topology/thread_siblings_list",
              siblings + "\n");
    }
    // Describes one cache as seen from one CPU. A shared cache is written again under each CPU
    // that uses it, with the same shared list, as that list is what identifies the copies as one
    // cache.
    void cache(int n, int index, int level, const std::string& type, const std::string& size,
               const std::string& shared) {
        const std::string base =
            "devices/system/cpu/cpu" + std::to_string(n) + "/cache/index" + std::to_string(index);
        write(base + "/level", std::to_string(level) + "\n");
        write(base + "/type", type + "\n");
        write(base + "/size", size + "\n");
        write(base + "/shared_cpu_list", shared + "\n");
    }
};

// Two nodes, four cores with two threads each (cpu i and i+4 are siblings),
// an offline cpu 8, and a memory-only node 2.
TEST_F(SysfsFixture, TwoNodeMachineWithSmt) {
    write("devices/system/cpu/online", "0-7\n");
    // For n = 1 both cpu1 and cpu5 get the list "1,5", so each core is described twice.
    for (int n = 0; n < 4; ++n) {
        const std::string pair = std::to_string(n) + "," + std::to_string(n + 4);
        cpu(n, pair);
        cpu(n + 4, pair);
    }
    cpu(8, "8");
    cache(8, 0, 1, "Data", "32K", "8");  // offline: must not count
    for (int n = 0; n < 8; ++n) {
        // CPU 6 maps to core 2: its first two levels are shared by "2,6" and its level 3 by the
        // whole node, "2-3,6-7".
        const int core = n % 4;
        const std::string pair = std::to_string(core) + "," + std::to_string(core + 4);
        const std::string node = core < 2 ? "0-1,4-5" : "2-3,6-7";
        cache(n, 0, 1, "Data", "32K", pair);
        cache(n, 1, 1, "Instruction", "32K", pair);
        cache(n, 2, 2, "Unified", "1024K", pair);
        cache(n, 3, 3, "Unified", "8M", node);
        cache(n, 4, 4, "Unified", "64M", "0-7");  // level 4 is not shown
    }
    write("devices/system/node/online", "0-2\n");
    write("devices/system/node/node0/cpulist", "0-1,4-5\n");
    write("devices/system/node/node1/cpulist", "2-3,6-7\n");
    // The blank list parses as no CPUs, and the node is then left out: three nodes are online but
    // two are expected below.
    write("devices/system/node/node2/cpulist", "\n");

    const CpuTopology t = read_cpu_topology(root());
    ASSERT_EQ(t.nodes.size(), 2u);
    EXPECT_EQ(t.nodes[0], (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(t.nodes[1], (std::vector<int>{2, 3, 6, 7}));
    // Eight CPUs with pairwise equal sibling lists collapse to four cores. Counting the offline
    // cpu 8 would make a fifth.
    EXPECT_EQ(t.cores.size(), 4u);
    const CoreThreadCount count = count_cores_per_node(t);
    EXPECT_EQ(count.cores, 4u);
    EXPECT_EQ(count.threads, 8u);
    // Shared caches are counted once per instance, not once per CPU.
    EXPECT_EQ(cache_bytes_of_level(t, 1), 4u * (32 + 32) * 1024);
    // Eight level 2 entries form four pairs of 1 MiB each, and eight level 3 entries form two
    // groups of 8 MiB, 16 MiB in total. Level 1 above adds data and instruction caches together.
    EXPECT_EQ(cache_bytes_of_level(t, 2), 4u * 1024 * 1024);
    EXPECT_EQ(cache_bytes_of_level(t, 3), 2u * 8 * 1024 * 1024);
}

// Without any node files, all the online CPUs form a single node, so the per-node count still
// finds every core. Missing cache directories give a size of 0, not a failure.
TEST_F(SysfsFixture, KernelWithoutNumaIsOneNode) {
    write("devices/system/cpu/online", "0-3\n");
    for (int n = 0; n < 4; ++n) cpu(n, std::to_string(n));
    const CpuTopology t = read_cpu_topology(root());
    ASSERT_EQ(t.nodes.size(), 1u);
    EXPECT_EQ(t.nodes[0], (std::vector<int>{0, 1, 2, 3}));
    const CoreThreadCount count = count_cores_per_node(t);
    EXPECT_EQ(count.cores, 4u);
    EXPECT_EQ(count.threads, 4u);
    EXPECT_EQ(cache_bytes_of_level(t, 1), 0u);
}

// The CPU numbers have to come from the directory names here. The name cpufreq also starts with
// "cpu" but has no number after it, and must not add a core.
TEST_F(SysfsFixture, MissingOnlineListFallsBackToCpuDirectories) {
    cpu(0, "0-1");
    cpu(1, "0-1");
    write("devices/system/cpu/cpufreq/policy0", "");  // not a cpu entry
    const CpuTopology t = read_cpu_topology(root());
    ASSERT_EQ(t.cores.size(), 1u);
    EXPECT_EQ(t.cores[0], (std::vector<int>{0, 1}));
}

TEST_F(SysfsFixture, NothingReadableGivesAnEmptyTopology) {
    const CpuTopology t = read_cpu_topology(root());
    EXPECT_TRUE(t.nodes.empty());
    EXPECT_TRUE(t.cores.empty());
    EXPECT_TRUE(t.caches.empty());
    EXPECT_EQ(count_cores_per_node(t).cores, 0u);
}

TEST(CoreCount, CoresCountPerNodeTheyShareACpuWith) {
    CpuTopology t;
    t.cores = {{0, 1}, {2, 3}};
    t.nodes = {};
    EXPECT_EQ(count_cores_per_node(t).cores, 0u);  // no node: nothing counted
    t.nodes = {{0, 1, 2, 3}};
    EXPECT_EQ(count_cores_per_node(t).cores, 2u);
    EXPECT_EQ(count_cores_per_node(t).threads, 4u);
    // A core counts on each node that holds one of its CPUs, and with all its threads. Two cores
    // on two nodes therefore give 4 cores and 4 * 2 = 8 threads, although there are just four
    // CPUs.
    t.nodes = {{0, 2}, {1, 3}};  // each core spans both nodes
    EXPECT_EQ(count_cores_per_node(t).cores, 4u);
    EXPECT_EQ(count_cores_per_node(t).threads, 8u);
}

}  // namespace
}  // namespace Tavrek
