// Accumulators along the chain of states: every incremental path must equal
// a refresh bit for bit, and the walks choose the paths they promise.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/position.h"
#include "nnue/accumulators.h"
#include "nnue/board_setup.h"
#include "nnue/network.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    int below(int n) { return int(next() % uint64_t(n)); }
};

// A network whose weights span the whole 16-bit range, so that the sums of
// every path leave it and wrap around constantly, and whose PSQT weights span
// the whole 32-bit range.
void load_wrapping_network() {
    allocate_network();
    Rng rng(0xA5A5A5A5F00DF00Dull);
    for (auto& b : input_layer->biases) b = int16_t(rng.next());
    for (auto& row : input_layer->weights)
        for (auto& w : row) w = int16_t(rng.next());
    for (auto& row : input_layer->psqt_weights)
        for (auto& w : row) w = int32_t(uint32_t(rng.next()));
    current_network_name = "wrapping";
}

// Every move of the side to move: each from-to pair in each kind, kept when
// the board accepts it. Slow, but independent of the move generator.
std::vector<Move> legal_moves(const Position& pos) {
    std::vector<Move> moves;
    for (Square from = 0; from < 64; ++from) {
        const Piece pc = pos.piece_on(from);
        if (pc == NO_PIECE || color_of(pc) != pos.side_to_move()) continue;
        for (Square to = 0; to < 64; ++to) {
            Move candidates[6];
            int n = 0;
            candidates[n++] = make_move(from, to);
            if (type_of(pc) == PAWN)
                for (PieceType pt : {KNIGHT, BISHOP, ROOK, QUEEN})
                    candidates[n++] = make_move<PROMOTION>(from, to, pt);
            if (type_of(pc) == PAWN && to == pos.en_passant())
                candidates[n++] = make_move<EN_PASSANT>(from, to);
            if (type_of(pc) == KING && pos.piece_on(to) == make_piece(color_of(pc), ROOK))
                candidates[n++] = make_move<CASTLING>(from, to);
            for (int k = 0; k < n; ++k)
                if (is_ok(candidates[k]) && pos.is_pseudo_legal(candidates[k]) && pos.is_legal(candidates[k]))
                    moves.push_back(candidates[k]);
        }
    }
    return moves;
}

// The current state's computed perspectives equal a refresh of the position.
void expect_equal_to_refresh(const Position& pos, const char* where) {
    Accumulator& acc = pos.state()->accumulator;
    for (Color p : {WHITE, BLACK}) {
        if (!acc.computed[p]) continue;
        int16_t values[ACCUMULATOR_SIZE];
        int32_t psqt[PSQT_BUCKETS];
        std::memcpy(values, acc.values[p], sizeof values);
        std::memcpy(psqt, acc.psqt[p], sizeof psqt);
        if (p == WHITE)
            refresh_accumulator<WHITE>(pos);
        else
            refresh_accumulator<BLACK>(pos);
        ASSERT_EQ(std::memcmp(values, acc.values[p], sizeof values), 0) << where << " perspective " << p;
        ASSERT_EQ(std::memcmp(psqt, acc.psqt[p], sizeof psqt), 0) << where << " perspective " << p;
    }
}

class Accumulators : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Tavrek::Test::init_board_tables();
        load_wrapping_network();
    }
    void set(const char* fen, bool chess960 = false) {
        states_.clear();
        states_.emplace_back();
        pos_.set_from_fen(fen, chess960, &states_.back(), nullptr);
    }
    void play(Move m) {
        states_.emplace_back();
        pos_.make_move(m, states_.back());
        moves_.push_back(m);
    }
    void play_null() {
        states_.emplace_back();
        pos_.make_null_move(states_.back());
        moves_.push_back(MOVE_NULL);
    }
    void take_back() {
        const Move m = moves_.back();
        moves_.pop_back();
        if (m == MOVE_NULL)
            pos_.unmake_null_move();
        else
            pos_.unmake_move(m);
        states_.pop_back();
    }
    StateList states_;
    std::vector<Move> moves_;
    Position pos_;
};

}  // namespace

TEST_F(Accumulators, RandomGamesMatchRefresh) {
    struct Start {
        const char* fen;
        bool chess960;
    };
    const Start starts[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        // Castling with the king onto its rook's square from other files.
        {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w KQkq - 0 1", true},
    };
    Rng rng(12345);
    for (const auto& [fen, chess960] : starts) {
        set(fen, chess960);
        moves_.clear();
        for (int step = 0; step < 600; ++step) {
            const int action = rng.below(20);
            if (action < 2 && !moves_.empty()) {
                take_back();
            } else if (action == 2 && !pos_.checkers()) {
                play_null();
            } else {
                const std::vector<Move> moves = legal_moves(pos_);
                if (moves.empty()) {
                    set(fen, chess960);
                    moves_.clear();
                    continue;
                }
                play(moves[rng.below(int(moves.size()))]);
            }
            // Leave some plies unevaluated, so walks span several states.
            const int eval = rng.below(4);
            if (eval == 0)
                ensure_accumulators(pos_);
            else if (eval == 1)
                prepare_accumulator(pos_);
            ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, fen)) << "step " << step;
        }
    }
}

TEST_F(Accumulators, SpecialMovesMatchRefresh) {
    struct Case {
        const char* fen;
        Square from, to;
        int kind;
        PieceType promo;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 7, CASTLING, KNIGHT},    // white short castling
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 60, 56, CASTLING, KNIGHT},  // black long castling
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 36, 43, EN_PASSANT, KNIGHT},   // en passant
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 49, 57, PROMOTION, QUEEN},       // promotion
        {"2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 49, 58, PROMOTION, KNIGHT},    // promotion with capture
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", 4, 11, NORMAL, KNIGHT},          // king captures
    };
    for (const Case& c : cases) {
        set(c.fen);
        ensure_accumulators(pos_);
        const Move m = c.kind == CASTLING     ? make_move<CASTLING>(c.from, c.to)
                       : c.kind == EN_PASSANT ? make_move<EN_PASSANT>(c.from, c.to)
                       : c.kind == PROMOTION  ? make_move<PROMOTION>(c.from, c.to, c.promo)
                                              : make_move(c.from, c.to);
        ASSERT_TRUE(pos_.is_pseudo_legal(m) && pos_.is_legal(m)) << c.fen;
        play(m);
        ensure_accumulators(pos_);
        ASSERT_TRUE(pos_.state()->accumulator.computed[WHITE] && pos_.state()->accumulator.computed[BLACK]);
        ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, c.fen));
        // A null move on top contributes no change.
        if (!pos_.checkers()) {
            play_null();
            ensure_accumulators(pos_);
            ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, c.fen));
        }
    }
}

TEST_F(Accumulators, BudgetDecidesBetweenUpdateAndRefresh) {
    // White's perspective, its king unmoved: two quiet moves (cost 2 each)
    // above the computed root. With 3 pieces the budget runs out (3 - 2 - 2
    // < 0) and the current state is refreshed, leaving the first state
    // uncomputed; with 4 pieces it reaches exactly 0 and the update goes on,
    // computing the first state on the way.
    struct Case {
        const char* fen;
        bool first_computed;
    };
    const Case cases[] = {{"4k3/8/8/8/8/8/8/4K2N w - - 0 1", false},
                          {"4k3/p7/8/8/8/8/8/4K2N w - - 0 1", true}};
    for (const Case& c : cases) {
        set(c.fen);
        ensure_accumulators(pos_);
        play(make_move(make_square(7, 0), make_square(6, 2)));  // Ng3
        PositionState* first = pos_.state();
        play(make_move(make_square(4, 7), make_square(3, 7)));  // Kd8
        ensure_accumulators(pos_);
        EXPECT_EQ(first->accumulator.computed[WHITE], c.first_computed) << c.fen;
        EXPECT_FALSE(first->accumulator.computed[BLACK]) << "black's king moved: black refreshes";
        ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, c.fen));
    }
}

TEST_F(Accumulators, WalkFormsComputeTheStatesTheyPromise) {
    set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ensure_accumulators(pos_);
    play(make_move(make_square(6, 0), make_square(5, 2)));  // Nf3
    PositionState* s1 = pos_.state();
    play(make_move(make_square(6, 7), make_square(5, 5)));  // Nf6
    PositionState* s2 = pos_.state();
    play(make_move(make_square(1, 0), make_square(2, 2)));  // Nc3

    // The search form computes the current state only.
    prepare_accumulator(pos_);
    EXPECT_TRUE(pos_.state()->accumulator.computed[WHITE] && pos_.state()->accumulator.computed[BLACK]);
    EXPECT_FALSE(s1->accumulator.computed[WHITE] || s1->accumulator.computed[BLACK]);
    ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, "prepare"));

    // The evaluation form, three plies above the computed root, also leaves
    // the state right after the root computed, not the one between.
    take_back();
    play(make_move(make_square(1, 0), make_square(2, 2)));
    ensure_accumulators(pos_);
    EXPECT_TRUE(s1->accumulator.computed[WHITE] && s1->accumulator.computed[BLACK]);
    EXPECT_FALSE(s2->accumulator.computed[WHITE] || s2->accumulator.computed[BLACK]);
    ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, "ensure"));

    // Both perspectives computed: nothing to do, nothing changes.
    Accumulator before = pos_.state()->accumulator;
    prepare_accumulator(pos_);
    EXPECT_EQ(std::memcmp(&before, &pos_.state()->accumulator, sizeof before), 0);

    // And the intermediate state the walk computed is exact as well.
    take_back();
    take_back();
    ASSERT_EQ(pos_.state(), s1);
    ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, "intermediate"));
}

TEST_F(Accumulators, FirstStateIsRefreshedOnFirstUse) {
    set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_FALSE(pos_.state()->accumulator.computed[WHITE] || pos_.state()->accumulator.computed[BLACK]);
    prepare_accumulator(pos_);
    EXPECT_TRUE(pos_.state()->accumulator.computed[WHITE] && pos_.state()->accumulator.computed[BLACK]);
    ASSERT_NO_FATAL_FAILURE(expect_equal_to_refresh(pos_, "bare kings"));
}
