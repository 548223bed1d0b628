// The memory of the search threads over pipes: what "Threads" takes, lowering
// it gives back to the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

// Resident memory of a live process (VmRSS of /proc/<pid>/status) in bytes;
// 0 when it cannot be read.
std::uint64_t resident_bytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return 0;
}

// Sets "Threads" and reads the resident memory once the resize is done.
std::uint64_t resident_with_threads(EngineProcess& e, int threads) {
    e.send("setoption name Threads value " + std::to_string(threads));
    EXPECT_TRUE(e.wait_ready()) << threads << " threads";
    return resident_bytes(e.pid());
}

TEST(ThreadMemory, LoweringThreadsGivesTheRemovedThreadsMemoryBack) {
    EngineProcess e;
    const std::uint64_t one = resident_with_threads(e, 1);
    const std::uint64_t many = resident_with_threads(e, 64);
    const std::uint64_t back = resident_with_threads(e, 1);
    ASSERT_GT(one, 0u) << "no VmRSS for the engine";
    SCOPED_TRACE("resident MB: 1 thread " + std::to_string(one / MIB) + ", 64 threads " +
                 std::to_string(many / MIB) + ", back at 1 " + std::to_string(back / MIB));
    // Each added thread clears about 9 MB of tables: the reading must show
    // them, or the last comparison would prove nothing.
    EXPECT_GT(many, one + 63 * 8 * MIB);
    EXPECT_LT(back, one + 64 * MIB);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
}  // namespace Tavrek::Test
