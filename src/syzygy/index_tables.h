// The fixed tables that turn a placement of pieces into an index of a
// subtable. Their values never change, so they are computed at compile time.
#pragma once

#include <cstdint>

namespace Tavrek::Syzygy {

struct IndexTables {
    int32_t map_b1h1h7[64] = {};         // [square] squares below the a1-h8 diagonal, 0..27
    int32_t map_a1d1d4[64] = {};         // [square] the a1-d1-d4 triangle, 0..9
    int32_t map_kk[10][64] = {};         // [a1d1d4 code of the first king][second king] 0..461
    int32_t binomial[6][64] = {};        // [k][n] ways to choose k of n
    int32_t map_pawns[64] = {};          // [square] pawn order, 47 (a2) down to 0 (e7)
    int32_t lead_pawn_idx[6][64] = {};   // [leading pawns][square of the first]
    int32_t lead_pawns_size[6][4] = {};  // [leading pawns][file a..d]
};

constexpr IndexTables make_index_tables() {
    IndexTables t;
    auto rank = [](int s) { return s >> 3; };
    auto file = [](int s) { return s & 7; };
    auto on_diagonal = [&](int s) { return rank(s) == file(s); };

    for (int s = 0, code = 0; s < 64; ++s)
        if (rank(s) < file(s)) t.map_b1h1h7[s] = code++;

    for (int s = 0, code = 0; s < 28; ++s)
        if (rank(s) < file(s) && file(s) <= 3) t.map_a1d1d4[s] = code++;
    for (int s = 0, code = 6; s < 28; ++s)
        if (on_diagonal(s) && file(s) <= 3) t.map_a1d1d4[s] = code++;

    // Pairs with both kings on the diagonal get the last codes.
    int set_aside[10 * 64][2] = {};
    int aside = 0, code = 0;
    for (int idx = 0; idx < 10; ++idx)
        for (int s1 = 0; s1 < 28; ++s1) {
            const bool in_triangle =
                (rank(s1) < file(s1) && file(s1) <= 3) || (on_diagonal(s1) && file(s1) <= 3);
            if (!in_triangle || t.map_a1d1d4[s1] != idx) continue;
            for (int s2 = 0; s2 < 64; ++s2) {
                const int df = file(s1) - file(s2), dr = rank(s1) - rank(s2);
                const bool adjacent = df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
                if (s2 == s1 || adjacent) continue;
                if (on_diagonal(s1) && rank(s2) > file(s2)) continue;
                if (on_diagonal(s1) && on_diagonal(s2)) {
                    set_aside[aside][0] = idx;
                    set_aside[aside][1] = s2;
                    ++aside;
                } else
                    t.map_kk[idx][s2] = code++;
            }
        }
    for (int i = 0; i < aside; ++i) t.map_kk[set_aside[i][0]][set_aside[i][1]] = code++;

    for (int k = 0; k < 6; ++k)
        for (int n = 0; n < 64; ++n) {
            int64_t c = 1;  // C(n, k) = n (n-1) ... (n-k+1) / k!, exact at every step
            for (int i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
            t.binomial[k][n] = k > n ? 0 : int32_t(c);
        }

    for (int f = 0, available = 47; f < 4; ++f)
        for (int r = 1; r < 7; ++r) {
            const int s = r * 8 + f;
            t.map_pawns[s] = available--;
            t.map_pawns[s ^ 7] = available--;
        }

    for (int c = 1; c < 6; ++c)
        for (int f = 0; f < 4; ++f) {
            int running = 0;
            for (int r = 1; r < 7; ++r) {
                const int s = r * 8 + f;
                t.lead_pawn_idx[c][s] = running;
                running += t.binomial[c - 1][t.map_pawns[s]];
            }
            t.lead_pawns_size[c][f] = running;
        }
    return t;
}

inline constexpr IndexTables index_tables = make_index_tables();

// Pawn order of the index encoding: nearer the a/h edge first, then lower rank.
constexpr bool pawn_order_less(int a, int b) { return index_tables.map_pawns[a] < index_tables.map_pawns[b]; }

}  // namespace Tavrek::Syzygy
