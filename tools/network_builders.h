// Parameter sets that the build-time network writer produces.
#pragma once

#include <string>

#include "nnue/network_format.h"

namespace Tavrek::Tools {

// The default network: a hand-built evaluation whose material is in the
// search's units (piece_value), carried half by the PSQT weights and half by
// the layer stacks' skip term, with piece-square and own-king-relative terms
// by game phase in the PSQT weights. The blocks of net must be zero-filled.
// Returns the description text.
std::string build_default_network(const Eval::NNUE::NetworkView& net);

// Random small weights in every block, from a fixed seed, so that the
// transformed features and the sparse first layer see non-zero inputs. For
// benchmarks and tests only. Returns the description text.
std::string build_dense_network(const Eval::NNUE::NetworkView& net);

}  // namespace Tavrek::Tools
