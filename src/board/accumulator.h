// Network accumulator data held inside every position state. The board only
// carries it; computing and updating it belongs to the network code.
#pragma once

#include <cstdint>

namespace Tavrek {

constexpr int ACCUMULATOR_SIZE = 2560;  // sums per perspective
constexpr int PSQT_BUCKETS = 8;

struct alignas(64) Accumulator {
    int16_t values[2][ACCUMULATOR_SIZE];  // [perspective][neuron]
    int32_t psqt[2][PSQT_BUCKETS];        // [perspective][bucket]
    bool computed[2];                     // [perspective]
};

}  // namespace Tavrek
