#include "network_builders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "board/types.h"

namespace Tavrek::Tools {

using namespace Eval::NNUE;

namespace {

// Feature planes: own pieces on the even planes, the opponent's on the odd
// ones, both kings on plane 10 (the own king is the one on the bucket's
// square).
constexpr int PLANES = 11;
constexpr int KING_PLANE = 10;
enum Kind { PAWN_K, KNIGHT_K, BISHOP_K, ROOK_K, QUEEN_K, KING_K };
constexpr int MATERIAL_KINDS = 5;  // the king carries no material

// The position value multiplies the network value by the material factor
// (915 + 9 x pawns + non-pawn material / 64) / 1024, about 1.27 on a full
// board and 0.90 with a few pieces left, and damps it by 200 / 214. The
// network values material at piece_value times this scale (in thousandths,
// by output bucket), so that after both factors a material edge is worth
// about its piece_value in every phase. On the two fullest buckets the scale
// is held a little lower than the factor alone asks: where a capture crosses
// the laziness threshold the damped plain material balance takes over, and
// with a full board the network's value of an edge just below the threshold
// must stay under that balance one pawn above it, or the evaluation would
// fall as material is won.
// [bucket], in thousandths
constexpr int MATERIAL_SCALE[PSQT_BUCKETS] = {1150, 1100, 1050, 1000, 950, 900, 880, 880};
constexpr int64_t SCALE_UNIT = 1000;
static_assert(LAYER_STACK_COUNT == PSQT_BUCKETS, "one material scale serves a bucket's PSQT and its stack");

// Each material value goes about half through the PSQT sums and half
// through the layer stacks' skip term, as equal raw amounts R: the network
// value is then (1000 R + 1048 R) / 16384 = R / 8, and the complexity
// |psqt - positional| stays near zero for a plain material edge, so the
// blend's (1 - o / 32768) does not shrink it.
constexpr int RAW_PER_VALUE = 8;

// Piece counts for the skip term. The count of one kind and side (own,
// opponent) is spread over a row of neurons of the first half of the
// accumulator: neuron i holds 1 + step x (count - cap x i), its partner in
// the second half holds 127, and with step x cap = 126 the transformed byte
// ((value clipped to 0..127) x 127) >> 7 is exactly step x clamp(count -
// cap x i, 0, cap). The bytes of a row sum to step x count for every count a
// side can reach (8 pawns, 10 knights, bishops or rooks, 9 queens), while
// ordinary positions light only the first neuron of each row: fc0 works on
// every non-zero input group, and this keeps those groups few.
struct CountRow {
    int cap, neurons;
};
constexpr CountRow COUNT_ROWS[MATERIAL_KINDS] = {{9, 1}, {2, 5}, {2, 5}, {2, 5}, {1, 9}};  // [kind]
constexpr int COUNT_FULL_BYTE = 126;
constexpr int16_t PARTNER_VALUE = 127;
constexpr int SKIP_OUTPUT = FC0_OUTPUTS - 1;

constexpr int count_step(int kind) { return COUNT_FULL_BYTE / COUNT_ROWS[kind].cap; }

// The first neurons of all rows lie together (three input groups for both
// sides), the others after them.
constexpr int count_neuron(int kind, bool own, int i) {
    const int row = kind * 2 + (own ? 0 : 1);
    if (i == 0) return row;
    int n = 2 * MATERIAL_KINDS;
    for (int r = 0; r < row; ++r) n += COUNT_ROWS[r / 2].neurons - 1;
    return n + i - 1;
}

constexpr int64_t divide_rounded(int64_t n, int64_t d) {
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

// A kind's material in one bucket, in thousandths of an internal unit.
constexpr int64_t scaled_material(int kind, int bucket) {
    return int64_t(piece_value[kind + 1]) * MATERIAL_SCALE[bucket];
}

// The fc0 skip-output weight of every neuron of a kind's rows. A piece more
// for the side to move adds step to two bytes (its own row in the side to
// move's half, the opponent's row in the other half), and the skip term is
// the weighted sum times 9600 / 8128.
constexpr int skip_weight(int kind, int bucket) {
    return int(divide_rounded(RAW_PER_VALUE * scaled_material(kind, bucket) * SKIP_DIVISOR,
                              int64_t(SKIP_MULTIPLIER) * 2 * count_step(kind) * SCALE_UNIT));
}

constexpr bool count_rows_fit() {
    for (int k = 0; k < MATERIAL_KINDS; ++k) {
        if (count_step(k) * COUNT_ROWS[k].cap != COUNT_FULL_BYTE) return false;
        for (int b = 0; b < PSQT_BUCKETS; ++b)
            if (skip_weight(k, b) > 127) return false;  // fc0 weights are bytes
    }
    return count_neuron(QUEEN_K, false, COUNT_ROWS[QUEEN_K].neurons - 1) < HALF_SIZE;
}
static_assert(count_rows_fit());

// The PSQT share of a piece's material: what the skip weight, rounded to a
// whole byte, leaves of the piece's value. The output stage takes
// (1000 psqt + 1048 positional) / 16384, and one piece adds
// 2 x step x weight x 9600 / 8128 to the positional term.
constexpr int32_t material_psqt_weight(int kind, int bucket) {
    const int64_t skip_part = int64_t(OUTPUT_POSITIONAL_WEIGHT) * 2 * count_step(kind) *
                              skip_weight(kind, bucket) * SKIP_MULTIPLIER * SCALE_UNIT;
    return int32_t(divide_rounded(OUTPUT_DIVISOR * scaled_material(kind, bucket) * SKIP_DIVISOR - skip_part,
                                  int64_t(OUTPUT_PSQT_WEIGHT) * SKIP_DIVISOR * SCALE_UNIT));
}

// Internal units per hundred units of the piece-square terms. The terms are
// hundredths of a pawn of their own; at one and a half times a hundredth of
// piece_value[PAWN] they balance best against the material in play.
constexpr int64_t POSITIONAL_UNIT = 312;

// Squares here are oriented for the piece's owner: rank 0 is its own first
// rank. All piece-square terms are symmetric left-right, because the feature
// set mirrors files by the king's side. Terms are in units of
// POSITIONAL_UNIT / 100 internal units.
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

// A piece-square term as a PSQT weight of one bucket: blended by game phase
// (bucket 7 the middle game, 0 the endgame), turned into internal units,
// scaled like the material, and into weight units (the output stage
// multiplies the halved PSQT difference by 1000 / 16384; the halving is
// undone by the two perspectives carrying each term with opposite signs).
int32_t positional_weight(Score s, int bucket) {
    const int64_t phased = int64_t(s.mg) * bucket + int64_t(s.eg) * (7 - bucket);  // x 7
    return int32_t(divide_rounded(phased * POSITIONAL_UNIT * MATERIAL_SCALE[bucket] * OUTPUT_DIVISOR,
                                  int64_t(7) * 100 * SCALE_UNIT * OUTPUT_PSQT_WEIGHT));
}

void build_psqt(InputLayer& in) {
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
                    int32_t w = positional_weight(piece_square(kind, f, owner_rank), b);
                    if (kind != KING_K) w += material_psqt_weight(kind, b);
                    if (!own) w = -w;
                    w += positional_weight(king_relative(own, kind, f, r, kf, kr), b);
                    in.psqt_weights[feature][b] = w;
                }
            }
    }
}

void build_piece_counts(InputLayer& in) {
    for (int kind = 0; kind < MATERIAL_KINDS; ++kind)
        for (bool own : {true, false})
            for (int i = 0; i < COUNT_ROWS[kind].neurons; ++i) {
                const int n = count_neuron(kind, own, i);
                in.biases[n] = int16_t(1 - COUNT_FULL_BYTE * i);
                in.biases[n + HALF_SIZE] = PARTNER_VALUE;
                const int plane = kind * 2 + (own ? 0 : 1);
                for (int kb = 0; kb < 32; ++kb)
                    for (int sq = 0; sq < 64; ++sq)
                        in.weights[kb * 704 + plane * 64 + sq][n] = int16_t(count_step(kind));
            }
}

// Only the skip output of fc0 is used; every other weight and bias stays zero,
// so the rest of the stack adds nothing.
void build_skip_terms(LayerStack& stack, int bucket) {
    auto set = [&stack](int input, int w) {
        stack.fc0.weights[grouped_index(FC0_OUTPUTS, SKIP_OUTPUT, input)] = int8_t(w);
    };
    for (int kind = 0; kind < MATERIAL_KINDS; ++kind) {
        const int w = skip_weight(kind, bucket);
        for (int i = 0; i < COUNT_ROWS[kind].neurons; ++i) {
            const int own = count_neuron(kind, true, i), opp = count_neuron(kind, false, i);
            // The side to move's half counts for it, the other half against.
            set(own, w);
            set(opp, -w);
            set(HALF_SIZE + own, -w);
            set(HALF_SIZE + opp, w);
        }
    }
}

}  // namespace

std::string build_default_network(const NetworkView& net) {
    build_psqt(*net.input);
    build_piece_counts(*net.input);
    for (int b = 0; b < LAYER_STACK_COUNT; ++b) build_skip_terms(*net.stacks[b], b);
    return "Hand-built default network: material in the search's piece values, half in the PSQT "
           "weights and half through the layer stacks' skip term from piece-count neurons; "
           "piece-square and own-king terms by game phase in the PSQT weights; all other "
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
