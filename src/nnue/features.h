// Feature indexing of the input layer: one feature per piece, indexed by the
// piece, its square and the perspective's own king square.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace Tavrek::Eval::NNUE {

namespace Detail {

// [perspective][king square]: the board is turned so that the perspective's
// side is at the bottom, and mirrored when its king stands on files a-d.
constexpr int square_flip(Color p, Square k) { return p == WHITE ? (file_of(k) < 4 ? 7 : 0) : (file_of(k) < 4 ? 63 : 56); }

// [perspective][king square]: 32 buckets, four per rank counted from the far
// rank, files mirrored.
constexpr int king_bucket_base(Color p, Square k) {
    const int f = file_of(k), r = rank_of(k);
    const int m = f < 7 - f ? f : 7 - f;
    return 704 * (p == WHITE ? 4 * (7 - r) + m : 4 * r + m);
}

// [perspective][piece]: own pieces on even planes, the opponent's on odd
// ones, both kings on plane 10.
// clang-format off
constexpr int32_t PIECE_PLANE_BASE[2][16] = {
    {0,   0, 128, 256, 384, 512, 640, 0, 0,  64, 192, 320, 448, 576, 640, 0},
    {0,  64, 192, 320, 448, 576, 640, 0, 0,   0, 128, 256, 384, 512, 640, 0}};
// clang-format on

}  // namespace Detail

template <Color Perspective>
constexpr uint32_t feature_index(Square s, Piece pc, Square king) {
    return uint32_t((s ^ Detail::square_flip(Perspective, king)) + Detail::PIECE_PLANE_BASE[Perspective][pc] +
                    Detail::king_bucket_base(Perspective, king));
}

}  // namespace Tavrek::Eval::NNUE
