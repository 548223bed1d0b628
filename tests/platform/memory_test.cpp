/*
 * Checks how physical memory, swap and a control group's limit combine into one limit, and how the
 * group's limit is found. The lookup tests pass the text of a process's group list together with a
 * temporary tree that stands for the cgroup mount. The last test asks the real machine, so it
 * relies on relations between values and not on fixed sizes.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_tree.h"

namespace Tavrek {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

TEST(MemoryLimit, PhysicalMemoryPlusSwapCappedByTheGroup) {
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 0, std::nullopt), 16 * GIB);
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 4 * GIB, std::nullopt), 20 * GIB);
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 4 * GIB, 2 * GIB), 2 * GIB);
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 0, 64 * GIB), 16 * GIB);
    EXPECT_EQ(memory_limit_bytes(UINT64_MAX - 1, 2 * GIB, std::nullopt), UINT64_MAX);  // saturates
    EXPECT_EQ(memory_limit_bytes(0, 4 * GIB, std::nullopt), std::nullopt);  // unknown: refuse nothing
    // With physical memory unknown, swap is left out and the group's limit counts alone.
    EXPECT_EQ(memory_limit_bytes(0, 0, 3 * GIB), 3 * GIB);
}

class CgroupFixture : public Test::TempTreeFixture {
protected:
    CgroupFixture() : TempTreeFixture("varkon_cgroup_") {}
};

// The group /a/b allows 8 GiB but its parent /a allows 4 GiB, and the smaller one wins. The memory
// controller must also be found inside the joined name "cpuacct,memory".
TEST_F(CgroupFixture, VersionOneTakesTheTightestAncestor) {
    write("memory/memory.limit_in_bytes", "9223372036854771712\n");  // no limit
    write("memory/a/memory.limit_in_bytes", "4294967296\n");
    write("memory/a/b/memory.limit_in_bytes", "8589934592\n");
    EXPECT_EQ(cgroup_memory_limit("5:devices:/\n4:cpuacct,memory:/a/b\n0::/\n", root()), 4 * GIB);
}

TEST_F(CgroupFixture, VersionTwoReadsMemoryMax) {
    write("user.slice/memory.max", "2147483648\n");
    // "max" sets no limit of its own, so the parent's 2 GiB applies.
    write("user.slice/x/memory.max", "max\n");
    EXPECT_EQ(cgroup_memory_limit("0::/user.slice/x\n", root()), 2 * GIB);
}

TEST_F(CgroupFixture, HybridMountKeepsVersionTwoUnderUnified) {
    write("unified/g/memory.max", "1073741824\n");
    EXPECT_EQ(cgroup_memory_limit("1:name=systemd:/\n0::/g\n", root()), GIB);
}

// Absent files and malformed lines end as no limit, never as a limit of zero.
TEST_F(CgroupFixture, NoLimitOrNothingReadable) {
    write("m/memory.max", "max\n");
    EXPECT_EQ(cgroup_memory_limit("0::/m\n", root()), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("4:memory:/missing\n", root()), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("garbage\n::\n7:memory:relative\n", root()), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("", root()), std::nullopt);
}

TEST(MemoryLimit, LiveMachine) {
    ASSERT_GT(installed_memory_bytes(), 0u);
    EXPECT_TRUE(memory_can_hold(std::uint64_t{1} << 20));
    // One byte above memory plus swap must be refused whatever the group allows, since a group can
    // only lower the limit.
    EXPECT_FALSE(memory_can_hold(installed_memory_bytes() + swap_space_bytes() + 1));
}

}  // namespace
}  // namespace Tavrek
