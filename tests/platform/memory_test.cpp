#include "platform/memory.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

TEST(MemoryLimit, PhysicalMemoryPlusSwap) {
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 0), 16 * GIB);
    EXPECT_EQ(memory_limit_bytes(16 * GIB, 4 * GIB), 20 * GIB);
    EXPECT_EQ(memory_limit_bytes(UINT64_MAX - 1, 2 * GIB), UINT64_MAX);  // saturates, no wrap
    EXPECT_EQ(memory_limit_bytes(0, 4 * GIB), std::nullopt);              // unknown: refuse nothing
}

TEST(MemoryLimit, LiveMachine) {
    ASSERT_GT(installed_memory_bytes(), 0u);
    EXPECT_TRUE(memory_can_hold(std::uint64_t{1} << 20));
    EXPECT_TRUE(memory_can_hold(installed_memory_bytes()));
    EXPECT_FALSE(memory_can_hold(installed_memory_bytes() + swap_space_bytes() + 1));
}

}  // namespace
}  // namespace Tavrek
