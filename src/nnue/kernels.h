// The arithmetic kernels of the network: accumulator row updates, the feature
// transform, the non-zero group list and the grouped byte layers. Kernels is
// the vector form of this configuration; Reference is a plain scalar form of
// every kernel, kept for tests: the two must agree bit for bit.
#pragma once

#include <cstdint>

#include "nnue/network_format.h"

namespace Tavrek::Eval::NNUE {

// The features whose weight rows leave and enter an accumulator.
struct RowChanges {
    const uint32_t* removed;
    int removed_count;
    const uint32_t* added;
    int added_count;
};

// Room the non-zero group list needs: every group plus one run of 8 written
// past the last entry.
constexpr int NONZERO_LIST_SIZE = ACCUMULATOR_SIZE / 4 + 8;

struct ByteIndexTable {
    uint16_t rows[256][8];  // [byte value][k]
};
// Row m lists the positions of the set bits of m in ascending order, the rest
// of the row 0. Built by the static initialisation, before main.
extern const ByteIndexTable nnz_byte_index_table;

// The same declarations in both namespaces:
// apply_row_changes: to0 = from - removed rows + added rows of c0; then, when
//   to1 is given, to1 = to0 with c1 applied. 16-bit lanes wrap around.
//   weights has one row of ACCUMULATOR_SIZE per feature.
// apply_row_changes_fused: to = from + row(added) - row(removed0) -
//   row(removed1), in one pass; removed1 < 0 means none.
// transform_half: out[j] = (clamp(v[j], 0, 127) * clamp(v[j + 1280], 0, 127))
//   >> 7 for j < 1280.
// find_nonzero_groups: the ascending indices of the 4-byte groups of the 2560
//   input bytes that hold a non-zero byte; returns their count.
// affine_groups_16 / _32: out[o] = biases[o] + the sum over the listed groups
//   g of sat16(x0 w0 + x1 w1) + sat16(x2 w2 + x3 w3), input bytes x of group g
//   and grouped weights w of output o, for 16 or 32 outputs.
namespace Kernels {
void apply_row_changes(const int16_t* weights, const int16_t* from, int16_t* to0, const RowChanges& c0,
                       int16_t* to1, const RowChanges* c1);
void apply_row_changes_fused(const int16_t* weights, const int16_t* from, int16_t* to, uint32_t added,
                             uint32_t removed0, int64_t removed1);
void transform_half(const int16_t* values, uint8_t* out);
int find_nonzero_groups(const uint8_t* input, uint16_t* groups);
void affine_groups_16(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out);
void affine_groups_32(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out);
}  // namespace Kernels

namespace Reference {
void apply_row_changes(const int16_t* weights, const int16_t* from, int16_t* to0, const RowChanges& c0,
                       int16_t* to1, const RowChanges* c1);
void apply_row_changes_fused(const int16_t* weights, const int16_t* from, int16_t* to, uint32_t added,
                             uint32_t removed0, int64_t removed1);
void transform_half(const int16_t* values, uint8_t* out);
int find_nonzero_groups(const uint8_t* input, uint16_t* groups);
void affine_groups_16(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out);
void affine_groups_32(const uint8_t* input, const uint16_t* groups, int count, const int8_t* weights,
                      const int32_t* biases, int32_t* out);
}  // namespace Reference

}  // namespace Tavrek::Eval::NNUE
