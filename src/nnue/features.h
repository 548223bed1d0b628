// Feature indexing of the input layer: one feature per piece, indexed by the
// piece, its square and the perspective's own king square.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace Tavrek::Eval::NNUE {

namespace Detail {

struct FeatureTables {
    int32_t square_flip[2][64];       // [perspective][king square]
    int32_t king_bucket_base[2][64];  // [perspective][king square]
};

// The board is turned so that the perspective's side is at the bottom (black
// XORs 56) and mirrored when its king stands on files a-d (XOR 7); 32 king
// buckets, four per rank counted from the far rank, files mirrored.
constexpr FeatureTables make_feature_tables() {
    FeatureTables t{};
    for (Square k = 0; k < 64; ++k) {
        const int f = file_of(k), r = rank_of(k);
        const int m = f < 7 - f ? f : 7 - f;
        t.square_flip[WHITE][k] = f < 4 ? 7 : 0;
        t.square_flip[BLACK][k] = f < 4 ? 63 : 56;
        t.king_bucket_base[WHITE][k] = 704 * (4 * (7 - r) + m);
        t.king_bucket_base[BLACK][k] = 704 * (4 * r + m);
    }
    return t;
}
inline constexpr FeatureTables FEATURE_TABLES = make_feature_tables();

// [perspective][piece]: own pieces on even planes, the opponent's on odd
// ones, both kings on plane 10.
// clang-format off
inline constexpr int32_t PIECE_PLANE_BASE[2][16] = {
    {0,   0, 128, 256, 384, 512, 640, 0, 0,  64, 192, 320, 448, 576, 640, 0},
    {0,  64, 192, 320, 448, 576, 640, 0, 0,   0, 128, 256, 384, 512, 640, 0}};
// clang-format on

}  // namespace Detail

template <Color Perspective>
constexpr uint32_t feature_index(Square s, Piece pc, Square king) {
    return uint32_t((s ^ Detail::FEATURE_TABLES.square_flip[Perspective][king]) +
                    Detail::PIECE_PLANE_BASE[Perspective][pc] +
                    Detail::FEATURE_TABLES.king_bucket_base[Perspective][king]);
}

}  // namespace Tavrek::Eval::NNUE
