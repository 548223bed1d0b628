// 128-bit vector operations of the network code (SSE4.1).
#pragma once

#include <smmintrin.h>

#include <cstdint>

namespace Tavrek::Eval::NNUE::Simd {

using Vec = __m128i;
constexpr int VEC_BYTES = 16;

inline Vec load(const void* p) { return _mm_load_si128(static_cast<const Vec*>(p)); }
inline void store(void* p, Vec v) { _mm_store_si128(static_cast<Vec*>(p), v); }
inline Vec zero() { return _mm_setzero_si128(); }
inline Vec set1_16(int16_t x) { return _mm_set1_epi16(x); }
inline Vec set1_32(int32_t x) { return _mm_set1_epi32(x); }

inline Vec add_16(Vec a, Vec b) { return _mm_add_epi16(a, b); }  // wraps
inline Vec sub_16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }  // wraps
inline Vec add_32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec clamp_16(Vec a, Vec lo, Vec hi) { return _mm_max_epi16(_mm_min_epi16(a, hi), lo); }
inline Vec mullo_16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
template <int N>
inline Vec shift_right_16(Vec a) {
    return _mm_srli_epi16(a, N);
}

// Packs two vectors of 16-bit lanes into unsigned bytes with saturation, in
// lane order.
inline Vec pack_u8(Vec a, Vec b) { return _mm_packus_epi16(a, b); }

// Bit i set when the i-th 32-bit lane of the 32 bytes at p is positive.
inline uint32_t positive_lanes_32(const void* p) {
    const Vec* v = static_cast<const Vec*>(p);
    const int lo = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_load_si128(v), _mm_setzero_si128())));
    const int hi =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_load_si128(v + 1), _mm_setzero_si128())));
    return uint32_t(lo | hi << 4);
}
constexpr int LANES_32_PER_MASK = 8;

// dst[k] = row[k] + base for k < 8, in one unaligned 128-bit store.
inline void store_offset_indices(uint16_t* dst, const uint16_t* row, uint16_t base) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi16(r, _mm_set1_epi16(int16_t(base))));
}

// acc + the sums of four unsigned-by-signed byte products: each pair of
// products is added with 16-bit saturation, then the two pairs in 32 bits.
inline Vec dot_bytes_add(Vec acc, Vec u8, Vec i8) {
    const Vec pairs = _mm_maddubs_epi16(u8, i8);
    return _mm_add_epi32(acc, _mm_madd_epi16(pairs, _mm_set1_epi16(1)));
}

}  // namespace Tavrek::Eval::NNUE::Simd
