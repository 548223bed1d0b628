// The node searches driven at fixed depth from a test: mates are found and
// scored by their distance, terminal positions get their exact values, and
// one thread searches deterministically.
#include <gtest/gtest.h>

#include <cstring>

#include "board/move_text.h"
#include "nnue/evaluate.h"
#include "search/search_driver.h"
#include "search/search_test_env.h"
#include "search/worker_pool.h"

namespace Tavrek {
namespace {

using Testing::fresh_game;
using Testing::search_fixed_depth;

class NodeSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Testing::init_search_tables();
        worker_pool.resize(1, 16);
    }
    static void TearDownTestSuite() { worker_pool.resize(0, 16); }
    void SetUp() override { fresh_game(); }

    // A frame stack for calling a node kind directly on a set-up position.
    SearchFrame* frames_for(const std::string& fen) {
        Thread& th = *worker_pool[0];
        th.root_pos.set_from_fen(fen, false, &th.root_state, &th);
        th.root_depth = 10;
        th.root_delta = 2 * INFINITE_SCORE;
        stack_ = std::make_unique<SearchStack>();
        return stack_->init(th.history);
    }
    Position& pos() { return worker_pool[0]->root_pos; }

    std::unique_ptr<SearchStack> stack_;
};

struct MateCase {
    const char* fen;
    int depth;
    Value score;              // MATE_SCORE - plies to mate
    const char* first_moves;  // the moves that mate this fast, as from-to squares
};

TEST_F(NodeSearch, FindsMatesAtTheirDistance) {
    // clang-format off
    const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 3, MATE_SCORE - 1, "a1a8"},            // back rank
        {"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", 3, MATE_SCORE - 1, "g5f7"},               // smothered
        {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", 3, MATE_SCORE - 1, "g1g7"},                  // queen and king
        {"7K/8/5k2/8/8/8/8/6q1 b - - 0 1", 3, MATE_SCORE - 1, "g1g7"},                  // the same for black
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 5, MATE_SCORE - 3, ""},                       // quiet first move
        {"7r/8/8/8/8/2k5/8/K7 b - - 0 1", 5, MATE_SCORE - 3, ""},                       // its mirror image
    };
    // clang-format on
    for (const MateCase& c : cases) {
        fresh_game();
        const auto r = search_fixed_depth(c.fen, c.depth);
        EXPECT_EQ(r.score, c.score) << c.fen;
        ASSERT_NE(r.best, MOVE_NONE) << c.fen;
        if (*c.first_moves) {
            const std::string text = std::string(1, char('a' + file_of(move_from(r.best)))) +
                                     char('1' + rank_of(move_from(r.best))) +
                                     char('a' + file_of(move_to(r.best))) +
                                     char('1' + rank_of(move_to(r.best)));
            EXPECT_NE(std::string(c.first_moves).find(text), std::string::npos)
                << c.fen << " played " << text;
        }
        // The line is the mate: as long as the distance, legal move by move,
        // and it ends in checkmate.
        ASSERT_EQ(int(r.pv.size()), MATE_SCORE - c.score) << c.fen;
        Position p;
        StateList states(1);
        PositionOwner owner;
        p.set_from_fen(c.fen, false, &states.back(), &owner);
        for (Move m : r.pv) {
            ASSERT_TRUE(p.is_pseudo_legal(m) && p.is_legal(m)) << c.fen;
            states.emplace_back();
            p.make_move(m, states.back());
        }
        ScoredMove list[MAX_MOVES];
        EXPECT_NE(p.checkers(), 0u) << c.fen;
        EXPECT_EQ(generate_legal(p, list), list) << c.fen;
    }
}

TEST_F(NodeSearch, MatedAndStalematedNodes) {
    struct Case {
        const char* fen;
        Value value;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", -MATE_SCORE},  // checkmated at ply 0
        {"k7/P7/K7/8/8/8/8/8 b - - 0 1", VALUE_DRAW},           // stalemate
    };
    for (const Case& c : cases) {
        for (int depth : {1, 4}) {
            fresh_game();
            SearchFrame* fr = frames_for(c.fen);
            EXPECT_EQ(Search::alpha_beta_scout(pos(), fr, -100, 100, depth, false), c.value)
                << c.fen << " depth " << depth;
            // A PV node without a table move loses two plies first (internal
            // iterative reduction), so depth 1 would go straight to quiescence.
            if (depth < 3) continue;
            fresh_game();
            fr = frames_for(c.fen);
            Move pv[MAX_SEARCH_PLY + 1] = {};
            fr->pv = pv;
            EXPECT_EQ(Search::alpha_beta_pv(pos(), fr, -INFINITE_SCORE, INFINITE_SCORE, depth), c.value)
                << c.fen << " depth " << depth;
        }
    }
    // Quiescence knows checkmate (from the evasions) but not stalemate.
    fresh_game();
    SearchFrame* fr = frames_for(cases[0].fen);
    EXPECT_EQ(Search::quiescence_nonpv_d0(pos(), fr, -INFINITE_SCORE, INFINITE_SCORE), -MATE_SCORE);
}

TEST_F(NodeSearch, MateDistanceBoundsCutTheWindow) {
    // At ply 10 no value beyond a mate found right here is possible: with a
    // window entirely above that the node returns alpha at once.
    SearchFrame* fr = frames_for("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1") + 10;
    const uint64_t before = worker_pool[0]->nodes;
    EXPECT_EQ(Search::alpha_beta_scout(pos(), fr, MATE_SCORE - 10, MATE_SCORE - 9, 5, false),
              MATE_SCORE - 10);
    EXPECT_EQ(worker_pool[0]->nodes, before);
}

TEST_F(NodeSearch, PlyLimitReturnsTheStaticValueOrTheDrawValue) {
    // Beyond ply 245 no node searches on: the static value, or the draw value
    // in check (no static value exists there).
    Thread& th = *worker_pool[0];
    SearchFrame* fr = frames_for("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3") + 246;
    EXPECT_EQ(Search::alpha_beta_scout(pos(), fr, -100, 100, 5, false),
              Eval::evaluate_position(pos(), th.eval_ctx));
    fr = frames_for("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3") + 246;
    th.nodes = 4;  // draw value (4 & 2) - 1 = -1
    EXPECT_EQ(Search::alpha_beta_scout(pos(), fr, -100, 100, 5, false), -1);
    th.nodes = 2;  // +1
    EXPECT_EQ(Search::alpha_beta_scout(pos(), fr, -100, 100, 5, false), 1);
}

TEST_F(NodeSearch, UpcomingRepetitionRaisesAlphaToTheDrawValue) {
    // After 1.Nf3 Nf6 2.Ng1 black can repeat the start position with Ng8.
    Thread& th = *worker_pool[0];
    SearchFrame* fr = frames_for("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    StateList states;
    for (std::string text : {"g1f3", "g8f6", "f3g1"}) {
        const Move m = UCI::parse_move(pos(), text);
        ASSERT_NE(m, MOVE_NONE) << text;
        states.emplace_back();
        pos().make_move(m, states.back());
    }
    // The repetition counts inside the search only: the repeated position
    // lies 3 plies back, so the node must be deeper than that.
    th.nodes = 0;  // draw value -1: the window (-5, -1) closes at once
    EXPECT_EQ(Search::alpha_beta_scout(pos(), fr + 4, -5, -1, 6, false), -1);
    EXPECT_EQ(th.nodes, 0u);
    // With room above the draw value the node searches on from alpha -1.
    const Value v = Search::alpha_beta_scout(pos(), fr + 4, -5, 5, 2, false);
    EXPECT_GE(v, -1);
    EXPECT_GT(th.nodes, 0u);
}

TEST_F(NodeSearch, QuiescenceStandPat) {
    const char* quiet = "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4";
    Thread& th = *worker_pool[0];
    SearchFrame* fr = frames_for(quiet);
    const Value eval = Eval::evaluate_position(pos(), th.eval_ctx);
    const Key key = pos().rule50_adjusted_key();

    // Without a slot: the static value stands, stored as a lower bound at depth -6.
    EXPECT_EQ(Search::quiescence_nonpv_d0(pos(), fr, -30001, -30000), eval);
    auto [slot, found] = transposition_table.probe(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(slot->depth(), -6);
    EXPECT_EQ(slot->bound(), BOUND_LOWER);
    EXPECT_EQ(slot->value(), eval);
    EXPECT_EQ(slot->eval(), eval);

    // With the slot found, standing pat stores nothing more.
    const TTSlot before = *slot;
    EXPECT_EQ(Search::quiescence_nonpv_d0(pos(), fr, -30001, -30000), eval);
    EXPECT_EQ(std::memcmp(slot, &before, sizeof before), 0);

    // After a null move the static value is the parent's, negated.
    fresh_game();
    fr = frames_for(quiet) + 1;
    (fr - 1)->current_move = MOVE_NULL;
    (fr - 1)->static_eval = 777;
    EXPECT_EQ(Search::quiescence_nonpv_d0(pos(), fr, -30001, -30000), -777);
}

TEST_F(NodeSearch, SingleThreadSearchIsDeterministic) {
#ifdef VARKON_SANITIZED
    const int depth = 6;
#else
    const int depth = 9;
#endif
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        fresh_game();
        const auto a = search_fixed_depth(fen, depth);
        fresh_game();
        const auto b = search_fixed_depth(fen, depth);
        EXPECT_GT(a.nodes, 100u) << fen;
        EXPECT_EQ(a.nodes, b.nodes) << fen;
        EXPECT_EQ(a.best, b.best) << fen;
        EXPECT_EQ(a.score, b.score) << fen;
        EXPECT_EQ(a.pv, b.pv) << fen;
        EXPECT_LT(std::abs(a.score), DECISIVE_LIMIT) << fen;
    }
}

TEST_F(NodeSearch, StopFlagEndsTheSearchWithoutTouchingTheCandidates) {
    fresh_game();
    search_fixed_depth("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3);
    Thread& th = *worker_pool[0];
    const RootCandidates before = th.root_moves;
    SearchStack stack;
    SearchFrame* root = stack.init(th.history);
    worker_pool.stop = true;
    EXPECT_EQ(Search::alpha_beta_root(th.root_pos, root, -INFINITE_SCORE, INFINITE_SCORE, 6), VALUE_DRAW);
    worker_pool.stop = false;
    ASSERT_EQ(th.root_moves.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(th.root_moves[i].pv, before[i].pv);
        EXPECT_EQ(th.root_moves[i].score, before[i].score);
    }
}

}  // namespace
}  // namespace Tavrek
