/*
 * Wraps two standard library clocks as plain 64-bit integers.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace Tavrek {

std::int64_t monotonic_ms() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The division truncates: 1,999,999 ns reads as 1.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1'000'000;
}

std::int64_t calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace Tavrek
