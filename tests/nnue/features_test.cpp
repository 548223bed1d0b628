#include "nnue/features.h"

#include <gtest/gtest.h>

#include <set>

#include "nnue/network_format.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

TEST(FeatureIndex, SpotValues) {
    struct Case {
        Color p;
        Square s;
        Piece pc;
        Square king;
        uint32_t expected;
    };
    const Case cases[] = {
        {WHITE, 8, make_piece(WHITE, PAWN), 4, 704 * 31 + 8},               // a2, king e1: own first rank
        {WHITE, 8, make_piece(WHITE, PAWN), 3, 704 * 31 + (8 ^ 7)},         // king d1: mirrored
        {BLACK, 8, make_piece(WHITE, PAWN), 60, 704 * 31 + 64 + (8 ^ 56)},  // opponent's pawn for black
        {WHITE, 63, make_piece(BLACK, KING), 63, 640 + 0 + (63 ^ 0)},       // king on h8: bucket 0
        {WHITE, 9, make_piece(WHITE, QUEEN), 9, 704 * (4 * 6 + 1) + 512 + (9 ^ 7)},
        {BLACK, 50, make_piece(BLACK, ROOK), 50, 704 * (4 * 6 + 2) + 384 + (50 ^ 63)},
    };
    for (const Case& c : cases) {
        const uint32_t got =
            c.p == WHITE ? feature_index<WHITE>(c.s, c.pc, c.king) : feature_index<BLACK>(c.s, c.pc, c.king);
        EXPECT_EQ(got, c.expected) << "perspective " << c.p << " square " << c.s << " piece " << c.pc;
    }
}

TEST(FeatureIndex, ColourMirrorSwapsPerspectivesAndCoversTheRange) {
    std::set<uint32_t> seen;
    const Piece pieces[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
    for (Square k = 0; k < 64; ++k)
        for (Square s = 0; s < 64; ++s)
            for (Piece pc : pieces) {
                const uint32_t w = feature_index<WHITE>(s, pc, k);
                ASSERT_LT(w, uint32_t(FEATURE_COUNT));
                // The same board with colours swapped and turned over.
                ASSERT_EQ(w, feature_index<BLACK>(s ^ 56, pc ^ 8, k ^ 56)) << s << " " << pc << " " << k;
                seen.insert(w);
            }
    // Every index is reachable (kings share one plane, hence 11 planes).
    EXPECT_EQ(seen.size(), size_t(FEATURE_COUNT));
}
