/*
 * Checks the text a user sees at start-up: byte sizes, the system information block and the
 * banner. The block tests build a CpuTopology by hand, let fill_processor_info turn it into counts
 * and cache totals, and compare what print_system_info writes, so they don't depend on the machine
 * they run on. The banner is checked through string streams and, in a death test, through a real
 * pipe on standard output.
 */
#include "shell/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "platform/cpu_info.h"

namespace Tavrek {
namespace {

TEST(FormatByteSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        int decimals;
        const char* expected;
    };
    // The unit follows from the byte count before rounding: 1048575 is below 1048576, so it stays
    // in KB, and 1023.999 then rounds to 1024.
    const Case cases[] = {
        {0, 0, "0 B"},
        {1023, 0, "1023 B"},
        {1023, 2, "1023 B"},  // bytes never get decimals
        {1024, 0, "1KB"},
        {1536, 1, "1.5KB"},
        {1536, 2, "1.50KB"},
        {1048575, 0, "1024KB"},  // rounds up, the unit stays
        {1048576, 0, "1MB"},
        {1073741823, 0, "1024MB"},
        {1073741824, 0, "1GB"},
        {5ull * 1073741824 + 536870912, 1, "5.5GB"},
        {17179869184ull, 0, "16GB"},
        {1099511627776ull, 0, "1024GB"},  // no unit above GB
        {1536, -3, "2KB"},                // negative decimals act as 0
    };
    for (const Case& c : cases) {
        // Both values are traced because the same byte count appears with different decimals.
        SCOPED_TRACE(std::to_string(c.bytes) + " / " + std::to_string(c.decimals));
        EXPECT_EQ(format_byte_size(c.bytes, c.decimals), c.expected);
    }
}

TEST(CacheSizeText, NotAvailableForEmptyLevels) {
    SystemInfo info;
    info.cache_bytes[0] = 512 * 1024;
    info.cache_bytes[2] = 32 * 1024 * 1024;
    EXPECT_EQ(cache_size_text(info, 0), "512KB");
    EXPECT_EQ(cache_size_text(info, 1), "N/A");
    EXPECT_EQ(cache_size_text(info, 2), "32MB");
}

// Builds eight cores in one node; with SMT, core n owns CPUs n and n + 8. A cache entry is a level
// and a size in bytes, and the totals are sums over the entries: level 1 gives 8 * (48 + 32) =
// 640KB, level 2 gives 8MB, and the single level 3 entry gives 32MB.
CpuTopology eight_cores_one_node(bool smt) {
    CpuTopology t;
    std::vector<int> all;
    for (int core = 0; core < 8; ++core) {
        std::vector<int> cpus = {core};
        if (smt) cpus.push_back(core + 8);
        t.cores.push_back(cpus);
        all.insert(all.end(), cpus.begin(), cpus.end());
        t.caches.push_back({1, 48 * 1024});
        t.caches.push_back({1, 32 * 1024});
        t.caches.push_back({2, 1024 * 1024});
    }
    t.caches.push_back({3, 32 * 1024 * 1024});
    // With SMT the CPUs were collected as 0, 8, 1, 9 and so on; the node lists them in ascending
    // order.
    std::sort(all.begin(), all.end());
    t.nodes = {all};
    return t;
}

std::string block_of(const SystemInfo& info) {
    std::ostringstream out;
    print_system_info(out, info);
    return out.str();
}

TEST(SystemInfoBlock, EightCoresWithSmtInOneNode) {
    SystemInfo info;
    info.os_name = "Linux 6.1.0-18-amd64";
    info.cpu_brand = "Example CPU 9000";
    info.installed_memory = 64ull << 30;
    fill_processor_info(info, eight_cores_one_node(true));
    EXPECT_EQ(block_of(info),
              "Operating System (OS) : Linux 6.1.0-18-amd64\n"
              "CPU Brand             : Example CPU 9000\n"
              "NUMA Nodes            : 1\n"
              "Cores                 : 8\n"
              "Threads               : 16\n"
              "Hyper-Threading       : Yes\n"
              "L1/L2/L3 cache size   : 640KB/8MB/32MB\n"
              "Memory installed (RAM): 64GB\n"
              "\n");
}

TEST(SystemInfoBlock, WithoutSmt) {
    SystemInfo info;
    fill_processor_info(info, eight_cores_one_node(false));
    const std::string block = block_of(info);
    // The leading newline ties each label to the start of a line, and the trailing one stops 8
    // from matching a longer number.
    EXPECT_NE(block.find("\nCores                 : 8\n"), std::string::npos);
    EXPECT_NE(block.find("\nThreads               : 8\n"), std::string::npos);
    EXPECT_NE(block.find("\nHyper-Threading       : No\n"), std::string::npos);
}

TEST(SystemInfoBlock, NoNodeShowsNotAvailableButKeepsCaches) {
    CpuTopology t = eight_cores_one_node(true);
    // Only the node list goes; cores and caches stay. The node, core and thread counts must then
    // read N/A, while the cache totals still come from the cache entries.
    t.nodes.clear();
    SystemInfo info;
    fill_processor_info(info, t);
    EXPECT_EQ(block_of(info),
              "Operating System (OS) : \n"
              "CPU Brand             : N/A\n"
              "NUMA Nodes            : N/A\n"
              "Cores                 : N/A\n"
              "Threads               : N/A\n"
              "Hyper-Threading       : N/A\n"
              "L1/L2/L3 cache size   : 640KB/8MB/32MB\n"
              "Memory installed (RAM): N/A\n"
              "\n");
}

TEST(SystemInfoBlock, LabelsShareOneWidth) {
    std::istringstream lines(block_of(SystemInfo{}));
    std::string line;
    int labelled = 0;
    while (std::getline(lines, line) && !line.empty()) {
        // The label takes 22 columns and ": " the next two. A shorter line ends the test here,
        // before substr could throw on it.
        ASSERT_GE(line.size(), 24u) << line;
        EXPECT_EQ(line.substr(22, 2), ": ") << line;
        ++labelled;
    }
    // The loop stops at the first empty line, so the count proves that no labelled line was
    // missed.
    EXPECT_EQ(labelled, 8);
}

TEST(Banner, ShapeOfThePicture) {
    const std::string& banner = banner_text();
    EXPECT_EQ(banner.size(), 506u);
    EXPECT_EQ(banner.rfind("        \t", 0), 0u);
    std::vector<std::string> lines;
    std::istringstream in(banner);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(banner.back(), '\n');
    // getline yields no extra entry after a final newline, so an empty ninth line means the banner
    // ends in two newlines.
    EXPECT_TRUE(lines[8].empty());
    EXPECT_NE(lines[4].find("by the Varkon developer team"), std::string::npos);
    EXPECT_NE(lines[0].find('#'), std::string::npos);
}

TEST(Banner, ColourOnlyWhenAsked) {
    std::ostringstream plain, coloured;
    print_banner(plain, false);
    print_banner(coloured, true);
    EXPECT_EQ(plain.str(), banner_text() + "\n");
    EXPECT_EQ(plain.str().find('\x1b'), std::string::npos);
    // The reset code comes before the last newline, so the colour ends with the banner.
    EXPECT_EQ(coloured.str(), "\x1b[92m" + banner_text() + "\x1b[0m\n");
}

// In a fresh process whose standard output is a pipe, the banner must come
// out without a single escape byte.
void banner_into_pipe() {
    int ends[2];
    if (pipe(ends) != 0) std::_Exit(2);
    // Output buffered earlier must leave before the descriptor changes, or it would land in the
    // pipe and spoil the comparison.
    std::cout.flush();
    dup2(ends[1], STDOUT_FILENO);
    print_banner();
    std::cout.flush();
    // Both write ends, this one and its duplicate on standard output, must be closed, or the read
    // loop would never see the end of the pipe.
    close(ends[1]);
    close(STDOUT_FILENO);
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<std::size_t>(n));
    // The verdict goes to standard error because a death test matches its pattern against that
    // stream.
    std::cerr << (text == banner_text() + "\n" ? "plain banner" : "escape bytes or wrong text") << std::endl;
    std::_Exit(0);
}

TEST(BannerDeathTest, PipedStandardOutputGetsNoEscapes) {
    // The threadsafe style runs the test program anew for the death test instead of continuing
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(banner_into_pipe(), ::testing::ExitedWithCode(0), "plain banner");
}

}  // namespace
}  // namespace Tavrek
