// The network file format and the in-memory parameter records it fills.
// Nothing here knows about positions: the build-time network writer in tools/
// links this module alone.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "board/accumulator.h"

namespace Tavrek::Eval::NNUE {

constexpr uint32_t NETWORK_FILE_VERSION = 0x7AF32F20;
constexpr uint32_t NETWORK_ARCH_HASH = 0x1C103072;
constexpr uint32_t INPUT_LAYER_HASH = 0x7F2358B8;
constexpr uint32_t LAYER_STACK_HASH = 0x633368CA;

constexpr int FEATURE_COUNT = 22528;  // 32 king buckets x 11 planes x 64 squares
constexpr int LAYER_STACK_COUNT = 8;
constexpr int HALF_SIZE = ACCUMULATOR_SIZE / 2;  // 1280
constexpr int FC0_OUTPUTS = 16;
constexpr int FC1_INPUTS = 32;
constexpr int FC1_OUTPUTS = 32;
constexpr int FC2_INPUTS = 32;

// The output stage: the network value is (OUTPUT_PSQT_WEIGHT x psqt +
// OUTPUT_POSITIONAL_WEIGHT x positional) / OUTPUT_DIVISOR, and the first
// layer's last output enters the positional term as a skip connection times
// SKIP_MULTIPLIER / SKIP_DIVISOR. A network is built for these numbers.
constexpr int OUTPUT_PSQT_WEIGHT = 1000;
constexpr int OUTPUT_POSITIONAL_WEIGHT = 1048;
constexpr int OUTPUT_DIVISOR = 16384;
constexpr int SKIP_MULTIPLIER = 9600;
constexpr int SKIP_DIVISOR = 8128;

// Bytes one layer stack takes in the file.
constexpr int LAYER_STACK_FILE_SIZE = 4 + FC0_OUTPUTS * 4 + FC0_OUTPUTS * ACCUMULATOR_SIZE + FC1_OUTPUTS * 4 +
                                      FC1_OUTPUTS * FC1_INPUTS + 4 + FC2_INPUTS;
static_assert(LAYER_STACK_FILE_SIZE == 42216);

struct alignas(64) InputLayer {
    int16_t biases[ACCUMULATOR_SIZE];
    int16_t weights[FEATURE_COUNT][ACCUMULATOR_SIZE];   // [feature][neuron]
    int32_t psqt_weights[FEATURE_COUNT][PSQT_BUCKETS];  // [feature][bucket]
};
static_assert(sizeof(InputLayer) == 116069376);

// Weights of output o and input i of the grouped layers lie at
// (i / 4) * Outputs * 4 + o * 4 + (i % 4): the four weights one output has for
// four consecutive inputs are together, and the groups of all outputs for the
// same four inputs follow each other, so one broadcast input group meets one
// contiguous run of weights.
constexpr int grouped_index(int outputs, int o, int i) { return (i / 4) * outputs * 4 + o * 4 + (i % 4); }

struct SparseAffineLayer {
    alignas(64) int32_t biases[FC0_OUTPUTS];
    alignas(64) int8_t weights[FC0_OUTPUTS * ACCUMULATOR_SIZE];  // grouped order

    // The 16 sums over the non-zero groups of the 2560 transformed features
    // (nnue/layers.cpp).
    void propagate(const uint8_t* input, int32_t* out) const;
};

struct AffineLayer {
    alignas(64) int32_t biases[FC1_OUTPUTS];
    alignas(64) int8_t weights[FC1_OUTPUTS * FC1_INPUTS];  // grouped order
};

struct OutputLayer {
    int32_t bias;
    alignas(64) int8_t weights[FC2_INPUTS];
};

struct alignas(64) LayerStack {
    SparseAffineLayer fc0;
    AffineLayer fc1;
    OutputLayer fc2;

    // The positional term for the transformed features, computed in the
    // calling thread's scratch buffer (nnue/layers.cpp).
    int32_t propagate(const uint8_t* features) const;
};

// One complete set of parameters, owned elsewhere.
struct NetworkView {
    InputLayer* input;
    LayerStack* stacks[LAYER_STACK_COUNT];
};

// Reads a whole network file from the stream's position into the blocks of
// net. description receives the text once the version word has matched.
// True only when every size, hash and count matched and the stream ends right
// after the last stack.
bool read_network_from(std::istream& is, const NetworkView& net, std::string& description);

// Writes the parameters of net in the file format, the layer-stack weights
// gathered back into file order. False when the stream failed.
bool write_network_to(std::ostream& os, const NetworkView& net, const std::string& description);

}  // namespace Tavrek::Eval::NNUE
