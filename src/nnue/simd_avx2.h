// 256-bit vector operations of the network code (AVX2).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace Tavrek::Eval::NNUE::Simd {

using Vec = __m256i;
constexpr int VEC_BYTES = 32;

inline Vec load(const void* p) { return _mm256_load_si256(static_cast<const Vec*>(p)); }
inline void store(void* p, Vec v) { _mm256_store_si256(static_cast<Vec*>(p), v); }
inline Vec zero() { return _mm256_setzero_si256(); }
inline Vec set1_16(int16_t x) { return _mm256_set1_epi16(x); }
inline Vec set1_32(int32_t x) { return _mm256_set1_epi32(x); }

inline Vec add_16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }  // wraps
inline Vec sub_16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }  // wraps
inline Vec add_32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec clamp_16(Vec a, Vec lo, Vec hi) { return _mm256_max_epi16(_mm256_min_epi16(a, hi), lo); }
inline Vec mullo_16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
template <int N>
inline Vec shift_right_16(Vec a) {
    return _mm256_srli_epi16(a, N);
}

// Packs two vectors of 16-bit lanes into unsigned bytes with saturation, in
// lane order (the instruction packs within 128-bit halves; the permute undoes
// that interleaving).
inline Vec pack_u8(Vec a, Vec b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }

// Bit i set when the i-th 32-bit lane of the 32 bytes at p is positive.
inline uint32_t positive_lanes_32(const void* p) {
    const Vec v = _mm256_load_si256(static_cast<const Vec*>(p));
    return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, _mm256_setzero_si256()))));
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
    const Vec pairs = _mm256_maddubs_epi16(u8, i8);
    return _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)));
}

}  // namespace Tavrek::Eval::NNUE::Simd
