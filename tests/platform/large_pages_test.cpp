#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace Tavrek {
namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

TEST(LargePages, SizesRoundUpToWholePages) {
    EXPECT_EQ(round_up_to_multiple(16 * MIB + 1, 2 * MIB), 18 * MIB);
    EXPECT_EQ(round_up_to_multiple(16 * MIB, 2 * MIB), 16 * MIB);
    EXPECT_EQ(round_up_to_multiple(1, 2 * MIB), 2 * MIB);
    EXPECT_EQ(round_up_to_multiple(1024 * MIB + 1, 1024 * MIB), 2048 * MIB);
}

TEST(LargePages, BlockIsZeroedWritableAndHugePageAligned) {
    const std::uint64_t size = 6 * MIB + 123;
    auto* block = static_cast<unsigned char*>(alloc_large_pages(size));
    ASSERT_NE(block, nullptr);
    // Aligned to a 2 MiB boundary, or no huge page (explicit or
    // transparent) could back its first part.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * MIB), 0u);
    for (std::uint64_t i = 0; i < size; i += 4096) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(block[size - 1], 0);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[size - 1], 0xA5);
    free_large_pages(block);
}

TEST(LargePages, SmallBlocksAndManyBlocksAreTrackedApart) {
    void* small = alloc_large_pages(100);
    void* big = alloc_large_pages(3 * MIB);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    static_cast<char*>(small)[99] = 1;
    free_large_pages(small);
    static_cast<char*>(big)[3 * MIB - 1] = 1;  // still mapped after the other's release
    free_large_pages(big);
    free_large_pages(nullptr);  // ignored
}

TEST(LargePages, SizeBeyondTheMachineFailsCleanly) {
    // A pebibyte exceeds this machine's memory and swap: refused before the
    // kernel's overcommit could grant it.
    EXPECT_EQ(alloc_large_pages(std::uint64_t{1} << 50), nullptr);
    EXPECT_EQ(alloc_large_pages(0), nullptr);
}

// Whether every page of [block, block + size) is mapped in this process.
bool pages_mapped(void* block, std::uint64_t size) {
    std::vector<unsigned char> residency((size + 4095) / 4096);
    const int rc = mincore(block, size, residency.data());
    EXPECT_TRUE(rc == 0 || errno == ENOMEM) << std::strerror(errno);
    return rc == 0;
}

// A page block goes back to the system when freed: afterwards its pages are
// no longer mapped, which a block of the C heap would still be.
TEST(PageBlock, ZeroedPageAlignedAndUnmappedWhenFreed) {
    for (const std::uint64_t size : {std::uint64_t{100}, 9 * MIB + 123}) {
        auto* block = static_cast<unsigned char*>(alloc_page_block(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u);
        for (std::uint64_t i = 0; i < size; i += 4096) ASSERT_EQ(block[i], 0) << i;
        std::memset(block, 0x5A, size);
        EXPECT_EQ(block[size - 1], 0x5A);
        ASSERT_TRUE(pages_mapped(block, size));
        free_page_block(block, size);
        EXPECT_FALSE(pages_mapped(block, size)) << size;
    }
    EXPECT_EQ(alloc_page_block(0), nullptr);
    free_page_block(nullptr, MIB);  // ignored
}

// The child of a death test is a fresh process, so it sees the first
// allocation of its life. It checks what reached standard output and
// reports on standard error.
void first_two_allocations_in_fresh_process() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) std::_Exit(2);
    std::cout.flush();
    dup2(pipe_ends[1], STDOUT_FILENO);
    void* a = alloc_large_pages(MIB);
    void* b = alloc_large_pages(MIB);
    std::cout.flush();
    close(pipe_ends[1]);
    close(STDOUT_FILENO);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    const bool once = text == "Large Memory Pages    : available\n\n" ||
                      text == "Large Memory Pages    : not available\n\n";
    std::cerr << (once && a && b ? "line printed once" : "unexpected output: [" + text + "]") << std::endl;
    std::_Exit(0);
}

TEST(LargePagesDeathTest, FirstAllocationPrintsTheLineOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_two_allocations_in_fresh_process(), ::testing::ExitedWithCode(0), "line printed once");
}

TEST(LargePagesDeathTest, ReleasingAForeignAddressEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static char not_a_block[64];
    // EINVAL is 22, printed in hexadecimal.
    EXPECT_EXIT(free_large_pages(not_a_block), ::testing::ExitedWithCode(1),
                "^Failed to free large page memory\\. Error code: 0x16\n$");
}

TEST(LargePagesDeathTest, ReleasingTwiceEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* block = alloc_large_pages(MIB);
            free_large_pages(block);
            free_large_pages(block);
        },
        ::testing::ExitedWithCode(1), "Failed to free large page memory\\. Error code: 0x");
}

}  // namespace
}  // namespace Tavrek
