// Vector kernels, written once over the operations of nnue/simd.h.
#include "nnue/kernels.h"

#include <cstring>

#include "nnue/simd.h"

namespace Tavrek::Eval::NNUE {

const ByteIndexTable nnz_byte_index_table = [] {
    ByteIndexTable t{};
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        // k moves only on a set bit, so m = 41 (bits 0, 3 and 5) gives 0, 3, 5 and leaves the
        // other five entries at their initial zero.
        for (int bit = 0; bit < 8; ++bit)
            if (m & (1 << bit)) t.rows[m][k++] = uint16_t(bit);
    }
    return t;
}();

}  // namespace Tavrek::Eval::NNUE

namespace Tavrek::Eval::NNUE::Kernels {

using namespace Simd;

namespace {

// One tile of accumulator lanes kept in registers while every row is applied.
constexpr int TILE_VECS = 16;
constexpr int TILE_LANES = TILE_VECS * LANES_16;  // 256 with AVX2, 128 with SSE4.1
static_assert(ACCUMULATOR_SIZE % TILE_LANES == 0);

inline const int16_t* row(const int16_t* weights, uint32_t feature) {
    return weights + size_t(feature) * ACCUMULATOR_SIZE;
}

// Updates one tile; offset picks the same lanes out of every listed row. Lanes wrap modulo 2^16,
// so the order of removals and additions does not change the result, even when a lane leaves the
// 16-bit range on the way.
inline void apply(Vec* acc, const int16_t* weights, const RowChanges& c, int offset) {
    for (int k = 0; k < c.removed_count; ++k) {
        const int16_t* r = row(weights, c.removed[k]) + offset;
        for (int v = 0; v < TILE_VECS; ++v) acc[v] = sub_16(acc[v], load(r + v * LANES_16));
    }
    for (int k = 0; k < c.added_count; ++k) {
        const int16_t* r = row(weights, c.added[k]) + offset;
        for (int v = 0; v < TILE_VECS; ++v) acc[v] = add_16(acc[v], load(r + v * LANES_16));
    }
}

// Broadcasts the four bytes of a group to every 32-bit lane, where they meet the four weights of
// that lane's output. The weights of one group for all outputs lie together: 64 bytes for 16
// outputs. An empty list leaves out equal to the biases.
template <int Outputs>
inline void affine_groups(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                          const int32_t* biases, int32_t* out) {
    constexpr int ACCS = Outputs / LANES_32;
    constexpr size_t GROUP_BYTES = size_t(Outputs) * 4;
    Vec acc[ACCS];
    for (int a = 0; a < ACCS; ++a) acc[a] = load(biases + a * LANES_32);
    // Unsigned offsets and two groups per round keep the scalar work of the
    // loop small next to its multiplies.
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const size_t g0 = groups[k], g1 = groups[k + 1];
        int32_t in0, in1;
        std::memcpy(&in0, input + 4 * g0, 4);
        std::memcpy(&in1, input + 4 * g1, 4);
        const Vec x0 = set1_32(in0), x1 = set1_32(in1);
        const int8_t* w0 = weights + g0 * GROUP_BYTES;
        const int8_t* w1 = weights + g1 * GROUP_BYTES;
        // The two groups stay in separate dot_bytes_add calls because the 16-bit saturation
        // belongs to byte pairs inside one group; adding groups together first could clip
        // differently from Reference.
        for (int a = 0; a < ACCS; ++a)
            acc[a] = dot_bytes_add(dot_bytes_add(acc[a], x0, load(w0 + a * VEC_BYTES)), x1,
                                   load(w1 + a * VEC_BYTES));
    }
    // An odd count leaves one group: with count 5 the pairs cover entries 0 to 3 and this takes
    // entry 4.
    if (k < count) {
        const size_t g = groups[k];
        int32_t in;
        std::memcpy(&in, input + 4 * g, 4);
        const Vec x = set1_32(in);
        const int8_t* w = weights + g * GROUP_BYTES;
        for (int a = 0; a < ACCS; ++a) acc[a] = dot_bytes_add(acc[a], x, load(w + a * VEC_BYTES));
    }
    for (int a = 0; a < ACCS; ++a) store(out + a * LANES_32, acc[a]);
}

}  // namespace

void apply_row_changes(const int16_t* weights, const int16_t* from, int16_t* to0, const RowChanges& c0,
                       int16_t* to1, const RowChanges* c1) {
    // Each tile is loaded once, takes all row changes in registers and is then stored, which saves
    // a load and store per row. It is read before it is written, so from may be the same array as
    // to0.
    for (int offset = 0; offset < ACCUMULATOR_SIZE; offset += TILE_LANES) {
        Vec acc[TILE_VECS];
        for (int v = 0; v < TILE_VECS; ++v) acc[v] = load(from + offset + v * LANES_16);
        apply(acc, weights, c0, offset);
        for (int v = 0; v < TILE_VECS; ++v) store(to0 + offset + v * LANES_16, acc[v]);
        // acc still holds the to0 values, so c1 lists only what changes after c0. It is read only
        // when to1 is given.
        if (to1) {
            apply(acc, weights, *c1, offset);
            for (int v = 0; v < TILE_VECS; ++v) store(to1 + offset + v * LANES_16, acc[v]);
        }
    }
}

void apply_row_changes_fused(const int16_t* weights, const int16_t* from, int16_t* to, uint32_t added,
                             uint32_t removed0, int64_t removed1) {
    const int16_t* a = row(weights, added);
    const int16_t* r0 = row(weights, removed0);
    // The 64-bit type leaves room for a negative "none" beside every uint32_t index; testing it
    // here keeps the branch out of the loops.
    if (removed1 < 0) {
        for (int k = 0; k < ACCUMULATOR_SIZE; k += LANES_16)
            store(to + k, sub_16(add_16(load(from + k), load(a + k)), load(r0 + k)));
    } else {
        const int16_t* r1 = row(weights, uint32_t(removed1));
        for (int k = 0; k < ACCUMULATOR_SIZE; k += LANES_16)
            store(to + k, sub_16(sub_16(add_16(load(from + k), load(a + k)), load(r0 + k)), load(r1 + k)));
    }
}

void transform_half(const int16_t* values, uint8_t* out) {
    const Vec lo = zero(), hi = set1_16(127);
    for (int j = 0; j < HALF_SIZE; j += 2 * LANES_16) {
        const Vec a0 = clamp_16(load(values + j), lo, hi);
        const Vec a1 = clamp_16(load(values + j + LANES_16), lo, hi);
        const Vec b0 = clamp_16(load(values + j + HALF_SIZE), lo, hi);
        const Vec b1 = clamp_16(load(values + j + HALF_SIZE + LANES_16), lo, hi);
        // Both factors are in 0..127, so the product fits a 16-bit lane.
        const Vec p0 = shift_right_16<7>(mullo_16(a0, b0));
        const Vec p1 = shift_right_16<7>(mullo_16(a1, b1));
        // The largest product, 127 * 127 = 16129, shifts down to 126, so packing to bytes clips
        // nothing. Values 100 and 64 give 6400 >> 7 = 50.
        store(out + j, pack_u8(p0, p1));
    }
}

// Expects bytes below 128, as transform_half writes them: the top bit of each 32-bit group is then
// clear, and a non-zero group is the same as a positive one.
int find_nonzero_groups(const uint8_t* input, uint16_t* groups) {
    int count = 0;
    for (int base = 0; base < ACCUMULATOR_SIZE / 4; base += LANES_32_PER_MASK) {
        const uint32_t m = positive_lanes_32(input + 4 * base);
        // All eight entries are written; only the first popcount(m) count.
        store_offset_indices(groups + count, nnz_byte_index_table.rows[m], uint16_t(base));
        // With base 16 and m = 5 the store wrote 16 and 18 first; moving on by 2 lets the next
        // store overwrite the six surplus entries.
        count += __builtin_popcount(m);
    }
    return count;
}

void affine_groups_16(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out) {
    affine_groups<16>(input, groups, count, weights, biases, out);
}

void affine_groups_32(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out) {
    affine_groups<32>(input, groups, count, weights, biases, out);
}

}  // namespace Tavrek::Eval::NNUE::Kernels
