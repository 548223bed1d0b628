/*
 * Blends two terms of one position into its network value: the psqt term taken from the
 * accumulator, and the positional term from the layer stack of the position's output bucket. The
 * accumulator update must come before both.
 */
#include "nnue/score.h"

#include "nnue/accumulators.h"
#include "nnue/layer_stack.h"
#include "nnue/network.h"

namespace Tavrek::Eval::NNUE {

int32_t score_position(const Position& pos, int32_t* complexity) {
    ensure_accumulators(pos);
    const int bucket = output_bucket(pos);
    const Accumulator& acc = pos.state()->accumulator;
    const Color us = pos.side_to_move();
    const int32_t psqt = psqt_term(acc, us, bucket);

    alignas(64) uint8_t features[ACCUMULATOR_SIZE];
    transform_features(acc, us, features);
    const int32_t positional = layer_stacks[bucket]->propagate(features);

    if (complexity) {
        const int32_t d = int32_t(uint32_t(psqt) - uint32_t(positional));
        *complexity = int32_t((d < 0 ? 0u - uint32_t(d) : uint32_t(d)) >> 4);
    }
    // Sums in wrapping unsigned arithmetic, then divides as signed: 160 for both terms gives
    // 327680 / 16384 = 20.
    return int32_t(uint32_t(psqt) * uint32_t(OUTPUT_PSQT_WEIGHT) +
                   uint32_t(positional) * uint32_t(OUTPUT_POSITIONAL_WEIGHT)) /
           OUTPUT_DIVISOR;
}

}  // namespace Tavrek::Eval::NNUE
