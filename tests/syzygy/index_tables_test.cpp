// The index-encoding tables: the values that the file format fixes.
#include "syzygy/index_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tavrek::Syzygy {
namespace {

// Pins entries, sums and ranges of the index tables that the file format fixes, so that a change
// to how they are built shows up here. Squares are written by name and numbered rank by rank from
// a1 = 0 to h8 = 63. The tests only read the shared tables, so their order does not matter.
constexpr int square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST(IndexTables, LeadPawnSizes) {
    const IndexTables& t = index_tables;
    // With two pawns, each lead square counts the squares numbered below it for the other pawn:
    // the a-file gives 47 + 45 + 43 + 41 + 39 + 37 = 252.
    const int expected[][4] = {{6, 6, 6, 6}, {252, 180, 108, 36}, {700336, 178696, 23176, 496}};
    const int counts[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(t.lead_pawns_size[counts[i]][f], expected[i][f]) << counts[i] << " " << f;
}

TEST(IndexTables, PawnOrderRunsFromTheEdgeFilesInward) {
    const IndexTables& t = index_tables;
    EXPECT_EQ(t.map_pawns[square("a2")], 47);
    EXPECT_EQ(t.map_pawns[square("h2")], 46);
    EXPECT_EQ(t.map_pawns[square("a3")], 45);
    EXPECT_EQ(t.map_pawns[square("h3")], 44);
    EXPECT_EQ(t.map_pawns[square("d7")], 1);
    EXPECT_EQ(t.map_pawns[square("e7")], 0);
    EXPECT_TRUE(pawn_order_less(square("b2"), square("a7")));
}

TEST(IndexTables, TriangleAndDiagonalCodes) {
    const IndexTables& t = index_tables;
    const char* triangle[] = {"b1", "c1", "d1", "c2", "d2", "d3", "a1", "b2", "c3", "d4"};
    // The six squares below the diagonal take 0 to 5 and the diagonal 6 to 9, so rows 6 and 9 of
    // the king-pair table stand for a1 and d4.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t.map_a1d1d4[square(triangle[i])], i) << triangle[i];
    EXPECT_EQ(t.map_b1h1h7[square("b1")], 0);
    EXPECT_EQ(t.map_b1h1h7[square("h1")], 6);
    EXPECT_EQ(t.map_b1h1h7[square("c2")], 7);
    EXPECT_EQ(t.map_b1h1h7[square("h7")], 27);
}

TEST(IndexTables, KingPairsTakeEveryCodeOnce) {
    const IndexTables& t = index_tables;
    bool seen[462] = {};
    int codes = 0;
    for (int idx = 0; idx < 10; ++idx)
        for (int s = 0; s < 64; ++s) {
            const int c = t.map_kk[idx][s];
            ASSERT_GE(c, 0);
            ASSERT_LT(c, 462);
            // Unused entries also hold 0, so code 0 proves nothing and stays out of the count.
            if (c && !seen[c]) ++codes;
            seen[c] = true;
        }
    EXPECT_EQ(codes, 461);  // 1..461, with code 0 at b1-d1 besides the unused entries
    EXPECT_EQ(t.map_kk[0][square("d1")], 0);
    EXPECT_EQ(t.map_kk[0][square("e1")], 1);
    // The 21 pairs with both kings on the diagonal come last, a1-c3 first.
    EXPECT_EQ(t.map_kk[6][square("c3")], 441);
    EXPECT_EQ(t.map_kk[9][square("h8")], 461);
}

TEST(IndexTables, Binomials) {
    const IndexTables& t = index_tables;
    EXPECT_EQ(t.binomial[0][0], 1);
    EXPECT_EQ(t.binomial[1][63], 63);
    // The first index is how many are chosen, the second from how many: 48 * 47 / 2 = 1128.
    EXPECT_EQ(t.binomial[2][48], 1128);
    EXPECT_EQ(t.binomial[5][63], 7028847);
    EXPECT_EQ(t.binomial[3][2], 0);
}

}  // namespace
}  // namespace Tavrek::Syzygy
