// Parameter sets that the build-time network writer produces.
#pragma once

#include <string>

#include "nnue/network_format.h"

namespace Tavrek::Tools {

// The default network: a hand-built evaluation carried entirely by the PSQT
// part of the input layer (material and piece-square values by game phase,
// own-king-relative terms); every other parameter stays zero. The blocks of
// net must be zero-filled. Returns the description text.
std::string build_psqt_network(const Eval::NNUE::NetworkView& net);

// Random small weights in every block, from a fixed seed, so that the
// transformed features and the sparse first layer see non-zero inputs. For
// benchmarks and tests only. Returns the description text.
std::string build_dense_network(const Eval::NNUE::NetworkView& net);

}  // namespace Tavrek::Tools
