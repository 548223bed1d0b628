#include "nnue/layer_stack.h"

#include <algorithm>

#include "nnue/kernels.h"

namespace Tavrek::Eval::NNUE {

namespace {

// Intermediate results of one layer-stack pass, one per thread and reused.
// Thread storage is zero-initialised and the last two bytes of the fc1 input
// are never written, so they stay 0 for the life of the thread.
struct alignas(64) LayerScratch {
    alignas(64) int32_t fc0_sums[FC0_OUTPUTS];
    alignas(64) uint8_t fc1_input[FC1_INPUTS];
    alignas(64) int32_t fc1_sums[FC1_OUTPUTS];
    alignas(64) uint8_t fc2_input[FC2_INPUTS];
};
thread_local LayerScratch layer_scratch;

constexpr uint16_t DENSE_GROUPS[FC1_INPUTS / 4] = {0, 1, 2, 3, 4, 5, 6, 7};

inline int32_t sat16(int32_t x) { return std::clamp(x, -32768, 32767); }

}  // namespace

void transform_features(const Accumulator& acc, Color side_to_move, uint8_t* out) {
    Kernels::transform_half(acc.values[side_to_move], out);
    Kernels::transform_half(acc.values[side_to_move ^ 1], out + HALF_SIZE);
}

void SparseAffineLayer::propagate(const uint8_t* input, int32_t* out) const {
    uint16_t groups[NONZERO_LIST_SIZE];
    const int count = Kernels::find_nonzero_groups(input, groups);
    Kernels::affine_groups_16(input, groups, count, weights, biases, out);
}

void fc0_activations(const int32_t* fc0_sums, uint8_t* fc1_input) {
    for (int o = 0; o < FC0_OUTPUTS - 1; ++o) {
        const int32_t s = sat16(fc0_sums[o]);
        fc1_input[o] = uint8_t(std::min(127, (s * s) >> 19));
        fc1_input[FC0_OUTPUTS - 1 + o] = uint8_t(std::clamp(s >> 6, 0, 127));  // arithmetic shift
    }
}

int32_t LayerStack::propagate(const uint8_t* features) const {
    LayerScratch& sc = layer_scratch;
    fc0.propagate(features, sc.fc0_sums);
    fc0_activations(sc.fc0_sums, sc.fc1_input);

    Kernels::affine_groups_32(sc.fc1_input, DENSE_GROUPS, FC1_INPUTS / 4, fc1.weights, fc1.biases,
                              sc.fc1_sums);
    for (int o = 0; o < FC1_OUTPUTS; ++o)
        sc.fc2_input[o] = uint8_t(std::clamp(sat16(sc.fc1_sums[o]) >> 6, 0, 127));

    // 32-bit sums and products wrap (in unsigned) rather than overflow.
    uint32_t z = uint32_t(fc2.bias);
    for (int i = 0; i < FC2_INPUTS; ++i) z += uint32_t(sc.fc2_input[i] * fc2.weights[i]);
    const int32_t skip =
        int32_t(uint32_t(sc.fc0_sums[FC0_OUTPUTS - 1]) * uint32_t(SKIP_MULTIPLIER)) / SKIP_DIVISOR;
    return int32_t(z + uint32_t(skip));
}

int32_t psqt_term(const Accumulator& acc, Color side_to_move, int bucket) {
    return int32_t(uint32_t(acc.psqt[side_to_move][bucket]) - uint32_t(acc.psqt[side_to_move ^ 1][bucket])) /
           2;
}

}  // namespace Tavrek::Eval::NNUE
