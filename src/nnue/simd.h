// The vector operations of the configuration: 256-bit with AVX2, else 128-bit.
// The network kernels are written once over these.
#pragma once

#if defined(USE_AVX2)
#include "nnue/simd_avx2.h"
#else
#include "nnue/simd_sse41.h"
#endif

namespace Tavrek::Eval::NNUE::Simd {

constexpr int LANES_16 = VEC_BYTES / 2;
constexpr int LANES_32 = VEC_BYTES / 4;

}  // namespace Tavrek::Eval::NNUE::Simd
