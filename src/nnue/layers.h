// The output stage: the feature transform, the layer stacks and the network
// value of a position.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "nnue/network_format.h"

namespace Tavrek::Eval::NNUE {

// The 2560 transformed features of an accumulator, the side to move's half
// first. out must be 64-byte aligned.
void transform_features(const Accumulator& acc, Color side_to_move, uint8_t* out);

// The fc0 activations: 15 squared and 15 clipped values of the first 15 sums
// (the 16th feeds only the skip term), two zero bytes after them.
void fc0_activations(const int32_t* fc0_sums, uint8_t* fc1_input);

// Network value for the side to move, in internal units; brings the
// accumulators up to date first. complexity, when given, receives
// |psqt - positional| >> 4.
int32_t score_position(const Position& pos, int32_t* complexity = nullptr);

// The halved PSQT difference of one bucket, for the side to move.
int32_t psqt_term(const Accumulator& acc, Color side_to_move, int bucket);

}  // namespace Tavrek::Eval::NNUE
