// Scalar reference of every kernel: the plain arithmetic the vector forms
// must reproduce bit for bit.
#include <algorithm>

#include "nnue/kernels.h"

namespace Tavrek::Eval::NNUE::Reference {

namespace {

// 16-bit lanes wrap around: computed in unsigned, converted back modulo 2^16.
inline int16_t wrap_add(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
inline int16_t wrap_sub(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }
// Inputs up to 127 keep a pair sum within -32512 .. 32258, so nothing clips; larger bytes can, as
// 255 * 127 * 2 = 64770 becomes 32767.
inline int32_t sat16(int32_t x) { return std::clamp(x, -32768, 32767); }

const int16_t* row(const int16_t* weights, uint32_t feature) {
    return weights + size_t(feature) * ACCUMULATOR_SIZE;
}

// Finishes one whole row before the next, unlike the tiled vector form; wrapping arithmetic makes
// both orders end in the same lanes.
void apply(int16_t* acc, const int16_t* weights, const RowChanges& c) {
    for (int k = 0; k < c.removed_count; ++k)
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j) acc[j] = wrap_sub(acc[j], row(weights, c.removed[k])[j]);
    for (int k = 0; k < c.added_count; ++k)
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j) acc[j] = wrap_add(acc[j], row(weights, c.added[k])[j]);
}

template <int Outputs>
void affine_groups(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                   const int32_t* biases, int32_t* out) {
    for (int o = 0; o < Outputs; ++o) {
        // Summed in unsigned so that an overflow wraps, as the 32-bit vector lanes do, instead of
        // being undefined.
        uint32_t sum = uint32_t(biases[o]);
        for (int k = 0; k < count; ++k) {
            const int g = groups[k];
            const uint8_t* x = input + 4 * g;
            const int8_t* w = weights + grouped_index(Outputs, o, 4 * g);
            // Each pair is clipped on its own before the sum. Pair sums of 64770 and -100 give
            // 32767 - 100 = 32667; one clip over all four products would give 32767.
            sum += uint32_t(sat16(x[0] * w[0] + x[1] * w[1]));
            sum += uint32_t(sat16(x[2] * w[2] + x[3] * w[3]));
        }
        out[o] = int32_t(sum);
    }
}

}  // namespace

void apply_row_changes(const int16_t* weights, const int16_t* from, int16_t* to0, const RowChanges& c0,
                       int16_t* to1, const RowChanges* c1) {
    // Working on a local copy lets to0 or to1 be the same array as from. The copy carries on from
    // to0 when c1 is applied.
    int16_t acc[ACCUMULATOR_SIZE];
    std::copy(from, from + ACCUMULATOR_SIZE, acc);
    apply(acc, weights, c0);
    std::copy(acc, acc + ACCUMULATOR_SIZE, to0);
    if (to1) {
        apply(acc, weights, *c1);
        std::copy(acc, acc + ACCUMULATOR_SIZE, to1);
    }
}

void apply_row_changes_fused(const int16_t* weights, const int16_t* from, int16_t* to, uint32_t added,
                             uint32_t removed0, int64_t removed1) {
    // Lane j depends only on lane j of its sources, so updating an accumulator in place works.
    for (int j = 0; j < ACCUMULATOR_SIZE; ++j) {
        int16_t v = wrap_sub(wrap_add(from[j], row(weights, added)[j]), row(weights, removed0)[j]);
        if (removed1 >= 0) v = wrap_sub(v, row(weights, uint32_t(removed1))[j]);
        to[j] = v;
    }
}

void transform_half(const int16_t* values, uint8_t* out) {
    for (int j = 0; j < HALF_SIZE; ++j) {
        const int a = std::clamp<int>(values[j], 0, 127);
        const int b = std::clamp<int>(values[j + HALF_SIZE], 0, 127);
        // Values 200 and 64 clamp to 127 and 64, and 8128 >> 7 drops the fraction to give 63.
        out[j] = uint8_t((a * b) >> 7);
    }
}

// Writes exactly count entries, while the vector form also writes surplus ones after them, so a
// comparison of the two lists must stop at count.
int find_nonzero_groups(const uint8_t* input, uint16_t* groups) {
    int count = 0;
    for (int g = 0; g < ACCUMULATOR_SIZE / 4; ++g)
        if (input[4 * g] | input[4 * g + 1] | input[4 * g + 2] | input[4 * g + 3])
            groups[count++] = uint16_t(g);
    return count;
}

// The output count also fixes the weight layout through grouped_index, so weights grouped for 16
// outputs cannot be passed to the 32-output form.
void affine_groups_16(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out) {
    affine_groups<16>(input, groups, count, weights, biases, out);
}

void affine_groups_32(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out) {
    affine_groups<32>(input, groups, count, weights, biases, out);
}

}  // namespace Tavrek::Eval::NNUE::Reference
