// The vector kernels of this configuration against the scalar reference, on
// random inputs that include the clipping and wrap-around edges.
#include "nnue/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

// The seed is fixed, so every run sees the same inputs and a reported round number can be
// reproduced. The state must never become zero: the shifts and xors would then yield zero forever.
struct Rng {
    uint64_t s = 0x1234567887654321ull;
    uint64_t next() {
        s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    // Both ends are included: range(0, 3) takes the remainder by 4 and gives 0 to 3. The span is
    // computed in int, so hi - lo + 1 has to fit there; the widest one used here is 65536.
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
};

constexpr int ROWS = 64;  // a small weight table is enough to exercise every lane

template <typename T>
struct AlignedArray {
    // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
    // up: 10 bytes become (10 + 63) / 64 * 64 = 64. The memory is not initialised, so the tests
    // fill an array before anything reads it.
    explicit AlignedArray(size_t n)
        : data(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))), size(n) {}
    ~AlignedArray() { std::free(data); }
    T* data;
    size_t size;
};

// Values that sit on every edge of the transform's clamps, mixed with
// full-range noise.
int16_t edgy_value(Rng& rng) {
    static constexpr int16_t edges[] = {-32768, -129, -128, -1,  0,   1,   2,    63,
                                        64,     126,  127,  128, 129, 255, 32767};
    // One draw in four is an edge, one in four is full-range noise, and the other half lies in -20
    // to 150, which straddles both 0 and 127.
    const int pick = rng.range(0, 3);
    if (pick == 0) return edges[rng.range(0, int(std::size(edges)) - 1)];
    if (pick == 1) return int16_t(rng.range(-32768, 32767));
    return int16_t(rng.range(-20, 150));
}

}  // namespace

TEST(NnueKernels, RowChangesMatchReferenceWithWrapAround) {
    Rng rng;
    AlignedArray<int16_t> weights(size_t(ROWS) * ACCUMULATOR_SIZE);
    for (size_t k = 0; k < weights.size; ++k)
        weights.data[k] = int16_t(rng.range(-32768, 32767));  // sums leave the 16-bit range constantly
    AlignedArray<int16_t> from(ACCUMULATOR_SIZE), v0(ACCUMULATOR_SIZE), v1(ACCUMULATOR_SIZE),
        r0(ACCUMULATOR_SIZE), r1(ACCUMULATOR_SIZE);

    for (int round = 0; round < 200; ++round) {
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j) from.data[j] = int16_t(rng.range(-32768, 32767));
        // Rows are drawn with replacement, so a list can name the same row twice and a row can be
        // both removed and added. A count of 0 leaves a list empty, and 32 fills it.
        uint32_t lists[4][32];
        int counts[4];
        for (int l = 0; l < 4; ++l) {
            counts[l] = rng.range(0, 32);
            for (int k = 0; k < counts[l]; ++k) lists[l][k] = uint32_t(rng.range(0, ROWS - 1));
        }
        // The removed rows come first and the added rows second, as the braces in
        // FusedFormEqualsGeneralForm also show.
        const RowChanges c0{lists[0], counts[0], lists[1], counts[1]};
        const RowChanges c1{lists[2], counts[2], lists[3], counts[3]};
        // Odd rounds ask for two outputs. Even rounds pass a null second output and still hand
        // over c1, so both the one-output and the two-output path are run.
        const bool two = round % 2 == 1;
        Kernels::apply_row_changes(weights.data, from.data, v0.data, c0, two ? v1.data : nullptr, &c1);
        Reference::apply_row_changes(weights.data, from.data, r0.data, c0, two ? r1.data : nullptr, &c1);
        // The elements are 16 bits wide, hence two bytes for each.
        ASSERT_EQ(std::memcmp(v0.data, r0.data, ACCUMULATOR_SIZE * 2), 0) << "round " << round;
        if (two) {
            ASSERT_EQ(std::memcmp(v1.data, r1.data, ACCUMULATOR_SIZE * 2), 0) << "round " << round;
        }

        const uint32_t a = uint32_t(rng.range(0, ROWS - 1)), x = uint32_t(rng.range(0, ROWS - 1));
        // Every third round passes -1, which is no row of the table. The signed 64-bit type keeps
        // it apart from any 32-bit row number.
        const int64_t y = round % 3 == 0 ? -1 : rng.range(0, ROWS - 1);
        Kernels::apply_row_changes_fused(weights.data, from.data, v0.data, a, x, y);
        Reference::apply_row_changes_fused(weights.data, from.data, r0.data, a, x, y);
        ASSERT_EQ(std::memcmp(v0.data, r0.data, ACCUMULATOR_SIZE * 2), 0) << "fused round " << round;
    }
}

TEST(NnueKernels, FusedFormEqualsGeneralForm) {
    Rng rng;
    AlignedArray<int16_t> weights(size_t(ROWS) * ACCUMULATOR_SIZE);
    for (size_t k = 0; k < weights.size; ++k) weights.data[k] = int16_t(rng.range(-32768, 32767));
    AlignedArray<int16_t> from(ACCUMULATOR_SIZE), fused(ACCUMULATOR_SIZE), general(ACCUMULATOR_SIZE);
    for (int j = 0; j < ACCUMULATOR_SIZE; ++j) from.data[j] = int16_t(rng.range(-32768, 32767));
    uint32_t added[1] = {5}, removed[2] = {9, 17};
    // The fused arguments are the added row, then the two removed ones: 5 goes in, 9 and 17 come
    // out. The general form below gets the same change as lists.
    Kernels::apply_row_changes_fused(weights.data, from.data, fused.data, 5, 9, 17);
    Kernels::apply_row_changes(weights.data, from.data, general.data, {removed, 2, added, 1}, nullptr,
                               nullptr);
    EXPECT_EQ(std::memcmp(fused.data, general.data, ACCUMULATOR_SIZE * 2), 0);
}

TEST(NnueKernels, TransformMatchesReferenceAtClampEdges) {
    Rng rng;
    AlignedArray<int16_t> values(ACCUMULATOR_SIZE);
    AlignedArray<uint8_t> v(HALF_SIZE), r(HALF_SIZE);
    for (int round = 0; round < 100; ++round) {
        // Fresh values each round move the edges to different positions, so they meet different
        // vector lanes and different partners in the products.
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j) values.data[j] = edgy_value(rng);
        Kernels::transform_half(values.data, v.data);
        Reference::transform_half(values.data, r.data);
        ASSERT_EQ(std::memcmp(v.data, r.data, HALF_SIZE), 0) << "round " << round;
    }
    // The largest output: 127 x 127 >> 7 = 126; any clamp past 127 stays there.
    for (int j = 0; j < ACCUMULATOR_SIZE; ++j) values.data[j] = j % 2 ? 32767 : 127;
    Kernels::transform_half(values.data, v.data);
    EXPECT_TRUE(std::all_of(v.data, v.data + HALF_SIZE, [](uint8_t b) { return b == 126; }));
}

TEST(NnueKernels, NonZeroGroupsMatchReference) {
    Rng rng;
    AlignedArray<uint8_t> input(ACCUMULATOR_SIZE);
    uint16_t vg[NONZERO_LIST_SIZE], rg[NONZERO_LIST_SIZE];
    for (int round = 0; round < 200; ++round) {
        // From all zero to dense, with single non-zero bytes in any position
        // of a group.
        const int density = round % 20;
        // A byte is non-zero with probability density / 20. Density 0 gives an all-zero input and
        // 19 fills about 95 percent; over 200 rounds each density comes up ten times.
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j)
            input.data[j] = rng.range(0, 19) < density ? uint8_t(rng.range(1, 127)) : 0;
        const int vn = Kernels::find_nonzero_groups(input.data, vg);
        const int rn = Reference::find_nonzero_groups(input.data, rg);
        // The counts must agree before the lists are compared, because only the first vn entries
        // of either array are meaningful.
        ASSERT_EQ(vn, rn);
        ASSERT_TRUE(std::equal(vg, vg + vn, rg)) << "round " << round;
        if (density == 0) {
            EXPECT_EQ(vn, 0);
        }
    }
}

TEST(NnueKernels, GroupedLayersMatchReferenceIncludingSaturation) {
    Rng rng;
    AlignedArray<uint8_t> input(ACCUMULATOR_SIZE);
    AlignedArray<int8_t> w16(16 * ACCUMULATOR_SIZE), w32(32 * 32);
    alignas(64) int32_t b16[16], b32[32], v[32], r[32];
    for (int round = 0; round < 50; ++round) {
        // Bytes up to 255 make the 16-bit pair sums saturate, which both forms
        // must do at the same point.
        const int top = round % 2 ? 255 : 127;
        // About three quarters of the bytes are zero and the rest reach up to top. With top 127 a
        // pair sum is at most 2 * 127 * 127 = 32258 and fits 16 bits; with 255 it can reach 2 *
        // 255 * 127 = 64770 and saturates.
        for (int j = 0; j < ACCUMULATOR_SIZE; ++j)
            input.data[j] = uint8_t(rng.range(0, 3) ? 0 : rng.range(0, top));
        for (size_t k = 0; k < w16.size; ++k) w16.data[k] = int8_t(rng.range(-128, 127));
        for (size_t k = 0; k < w32.size; ++k) w32.data[k] = int8_t(rng.range(-128, 127));
        for (int o = 0; o < 32; ++o) {
            b32[o] = rng.range(-100000, 100000);
            if (o < 16) b16[o] = rng.range(-100000, 100000);
        }
        // Groups are picked without looking at the input, so a listed group may be all zero and an
        // unlisted one may hold non-zero bytes. Both forms have to treat the list alike, and it
        // may even be empty.
        std::vector<uint16_t> groups;
        for (int g = 0; g < ACCUMULATOR_SIZE / 4; ++g)
            if (rng.range(0, 2) == 0) groups.push_back(uint16_t(g));
        Kernels::affine_groups_16(input.data, groups.data(), int(groups.size()), w16.data, b16, v);
        Reference::affine_groups_16(input.data, groups.data(), int(groups.size()), w16.data, b16, r);
        ASSERT_TRUE(std::equal(v, v + 16, r)) << "fc0 round " << round;

        // Eight groups of four bytes cover all 32 inputs of the second layer, so only the first 32
        // bytes of input are used here.
        const uint16_t dense[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        Kernels::affine_groups_32(input.data, dense, 8, w32.data, b32, v);
        Reference::affine_groups_32(input.data, dense, 8, w32.data, b32, r);
        ASSERT_TRUE(std::equal(v, v + 32, r)) << "fc1 round " << round;
    }
}

// A row lists the positions of the set bits of its index, lowest first, then zeros. 0x05 has bits
// 0 and 2 set, which gives 0, 2 and six zeros. The padding looks like position 0, so a row alone
// does not tell how many entries count; the number of set bits does.
TEST(NnueKernels, ByteIndexTableRows) {
    const uint16_t row05[8] = {0, 2, 0, 0, 0, 0, 0, 0};
    const uint16_t rowFF[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t row00[8] = {};
    EXPECT_TRUE(std::equal(row05, row05 + 8, nnz_byte_index_table.rows[0x05]));
    EXPECT_TRUE(std::equal(rowFF, rowFF + 8, nnz_byte_index_table.rows[0xFF]));
    EXPECT_TRUE(std::equal(row00, row00 + 8, nnz_byte_index_table.rows[0x00]));
}
