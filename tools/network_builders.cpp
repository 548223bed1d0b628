#include "network_builders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Tavrek::Tools {

using namespace Eval::NNUE;

namespace {

// Feature planes: own pieces on the even planes, the opponent's on the odd
// ones, both kings on plane 10 (the own king is the one on the bucket's
// square).
constexpr int PLANES = 11;
constexpr int KING_PLANE = 10;
enum Kind { PAWN_K, KNIGHT_K, BISHOP_K, ROOK_K, QUEEN_K, KING_K };

// Values in the units the network outputs (internal units). They are a little
// under half of the engine's piece values: the search's blend of the network
// value bends once |value| nears 16,000, and a side with nine queens, two
// rooks, two bishops and two knights against a bare king must stay well
// below that.
// clang-format off
constexpr int MATERIAL_MG[5] = { 88, 356, 376, 572, 1166};
constexpr int MATERIAL_EG[5] = {110, 340, 388, 612, 1166};
// clang-format on

// Squares here are oriented for the piece's owner: rank 0 is its own first
// rank. All piece-square terms are symmetric left-right, because the feature
// set mirrors files by the king's side.
int centre_files(int f) { return std::min(f, 7 - f); }                      // 0 edge .. 3 centre
int centrality(int f, int r) { return centre_files(f) + centre_files(r); }  // 0 .. 6

struct Score {
    int mg, eg;
};

Score piece_square(Kind kind, int f, int r) {
    const int c = centrality(f, r);
    switch (kind) {
        case PAWN_K: {
            constexpr int advance_mg[8] = {0, 0, 1, 4, 9, 16, 26, 0};
            constexpr int advance_eg[8] = {0, 0, 3, 8, 17, 30, 48, 0};
            const int centre = (centre_files(f) == 3 && (r == 3 || r == 4)) ? 10 : 0;
            return {advance_mg[r] + centre, advance_eg[r]};
        }
        case KNIGHT_K:
            return {-27 + 9 * c, -18 + 6 * c};
        case BISHOP_K:
            return {-9 + 3 * c, -9 + 3 * c};
        case ROOK_K:
            return {(r == 6 ? 14 : 0) + 2 * centre_files(f), r == 6 ? 10 : 0};
        case QUEEN_K:
            return {-6 + 2 * c, -12 + 4 * c};
        case KING_K: {
            // Middle game: stay home, towards the corners; endgame: centralise.
            constexpr int home[4] = {8, 12, 2, -4};
            const int mg = r == 0 ? home[centre_files(f)] : r == 1 ? -12 : -30 - 10 * (r - 2);
            return {mg, -30 + 10 * c};
        }
    }
    return {0, 0};
}

int distance(int f1, int r1, int f2, int r2) { return std::max(std::abs(f1 - f2), std::abs(r1 - r2)); }

// Terms that depend on the own king's square (kf, kr). The PSQT output halves
// the difference of the two perspectives' sums, and each perspective carries
// only its own king's terms, so these are given at twice their effect.
Score king_relative(bool own, Kind kind, int f, int r, int kf, int kr) {
    const int d = distance(f, r, kf, kr);
    Score s{0, 0};
    if (own && kind == PAWN_K) {
        if (kr <= 1 && std::abs(f - kf) <= 1)
            s.mg += r == kr + 1 ? 2 * 12 : r == kr + 2 ? 2 * 6 : 0;  // shelter
        s.eg += 2 * 3 * (7 - d);                                     // the king escorts its pawns
    }
    if (!own && kind == PAWN_K) s.eg += 2 * 2 * (7 - d);              // and stops the opponent's
    if (!own && kind == QUEEN_K) s.mg -= 2 * 3 * std::max(0, 5 - d);  // a queen close to the king is a threat
    return s;
}

int by_phase(Score s, int bucket) { return (s.mg * bucket + s.eg * (7 - bucket)) / 7; }

// Network value units to PSQT weight units: the output stage multiplies the
// halved difference by 1000 / 16384, and the halving is undone by the two
// perspectives carrying the material with opposite signs.
int32_t to_weight(int value) { return int32_t(int64_t(value) * 16384 / 1000); }

}  // namespace

std::string build_psqt_network(const NetworkView& net) {
    for (int kb = 0; kb < 32; ++kb) {
        // The bucket fixes the own king's square in the oriented board: the
        // board is mirrored so that the king stands on files e-h.
        const int kr = 7 - kb / 4;
        const int kf = 7 - kb % 4;
        for (int plane = 0; plane < PLANES; ++plane)
            for (int sq = 0; sq < 64; ++sq) {
                const int f = sq & 7, r = sq >> 3;
                const Kind kind = Kind(plane / 2);
                bool own = plane % 2 == 0;
                if (plane == KING_PLANE) own = (f == kf && r == kr);
                if ((kind == PAWN_K) && (r == 0 || r == 7)) continue;  // no pawn stands there
                // The opponent's pieces are valued from its own side of the board.
                const int owner_rank = own ? r : 7 - r;
                const int feature = kb * 704 + plane * 64 + sq;
                for (int b = 0; b < PSQT_BUCKETS; ++b) {
                    int value = by_phase(piece_square(kind, f, owner_rank), b);
                    if (kind != KING_K) value += (MATERIAL_MG[kind] * b + MATERIAL_EG[kind] * (7 - b)) / 7;
                    if (!own) value = -value;
                    value += by_phase(king_relative(own, kind, f, r, kf, kr), b);
                    net.input->psqt_weights[feature][b] = to_weight(value);
                }
            }
    }
    return "Hand-built default network: material and piece-square values by game phase and "
           "own-king position, carried by the PSQT weights of the input layer; all other "
           "parameters are zero.";
}

std::string build_dense_network(const NetworkView& net) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    };
    auto uniform = [&next](int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); };

    InputLayer& in = *net.input;
    // Biases mostly below the clipping range and small weights leave about a
    // tenth of the transformed bytes non-zero, in about a third of the input
    // groups of fc0: most groups zero, as the sparse first layer expects of a
    // trained network, yet every kernel sees real work.
    for (auto& b : in.biases) b = int16_t(uniform(-80, 40));
    for (auto& row : in.weights)
        for (auto& w : row) w = int16_t(uniform(-12, 12));
    for (auto& row : in.psqt_weights)
        for (auto& w : row) w = uniform(-3000, 3000);
    for (LayerStack* s : net.stacks) {
        for (auto& b : s->fc0.biases) b = uniform(-2000, 2000);
        for (auto& w : s->fc0.weights) w = int8_t(uniform(-40, 40));
        for (auto& b : s->fc1.biases) b = uniform(-2000, 2000);
        for (auto& w : s->fc1.weights) w = int8_t(uniform(-40, 40));
        s->fc2.bias = uniform(-500, 500);
        for (auto& w : s->fc2.weights) w = int8_t(uniform(-40, 40));
    }
    return "Dense network of random weights for benchmarks and tests; it does not play chess.";
}

}  // namespace Tavrek::Tools
