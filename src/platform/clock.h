// The engine's two clocks: a monotonic millisecond clock for every time
// limit and measurement, and the calendar clock for seeding.
#pragma once

#include <cstdint>

namespace Tavrek {

// Milliseconds of a clock that never jumps (wall-clock changes do not move
// it); only differences between two readings mean anything.
std::int64_t monotonic_ms();

// The current calendar time in whole seconds since the Unix epoch.
std::int64_t calendar_seconds();

}  // namespace Tavrek
