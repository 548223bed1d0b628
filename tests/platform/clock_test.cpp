#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace Tavrek {
namespace {

TEST(Clock, MonotonicMillisecondsAdvanceWithSleep) {
    const std::int64_t start = monotonic_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t elapsed = monotonic_ms() - start;
    // Only a lower bound: an upper one would fail on a loaded machine.
    EXPECT_GE(elapsed, 20);
}

TEST(Clock, MonotonicMillisecondsMatchTheSteadyClockUnit) {
    // A unit mistake (micro- or nanoseconds) shows as a factor of 1000.
    const auto steady = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const std::int64_t ours = monotonic_ms();
    EXPECT_LE(std::abs(ours - steady), 1000);
}

TEST(Clock, CalendarSecondsAreUnixTime) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t ours = calendar_seconds();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(ours, before);
    EXPECT_LE(ours, after);
}

}  // namespace
}  // namespace Tavrek
