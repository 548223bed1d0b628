// Properties of the staged move picker over positions from random games, and
// the scoring rules that decide its order.
#include "search/movepick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "search/quiet_checks.h"
#include "search/search_test_env.h"

namespace Tavrek {
namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
};

std::vector<Move> to_vector(ScoredMove* begin, ScoredMove* end) {
    std::vector<Move> v;
    for (ScoredMove* m = begin; m < end; ++m) v.push_back(m->move);
    return v;
}

// Positions along random games from a few starts; each keeps its history.
class RandomGames : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::init_search_tables();
        history_ = std::make_unique<HistoryTables>();
        history_->clear();
        // Some history so that quiet scores differ.
        Rng rng{0x9E3779B97F4A7C15ULL};
        for (int i = 0; i < 4096; ++i)
            history_->main_history[i & 1][i] = int16_t(int(rng.next() % 16000) - 8000);
        for (int i = 0; i < 6; ++i) cont_[i] = &history_->continuation_history[0][0][i + 1][i * 7];
    }

    template <typename Visit>
    void for_each_position(Visit&& visit) {
        const char* starts[] = {
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        };
        Rng rng{12345};
        for (const char* fen : starts)
            for (int game = 0; game < 6; ++game) {
                StateList states(1);
                Position pos;
                pos.set_from_fen(fen, false, &states.back(), &owner_);
                for (int ply = 0; ply < 80; ++ply) {
                    visit(pos, rng);
                    ScoredMove list[MAX_MOVES];
                    ScoredMove* end = generate_legal(pos, list);
                    if (end == list) break;
                    const Move m = list[rng.next() % uint64_t(end - list)].move;
                    states.emplace_back();
                    pos.make_move(m, states.back());
                }
            }
    }

    // Whether the move checks, seen on the board after making it.
    static bool checks(const Position& pos, Move m) {
        Position p = pos;
        PositionState st;
        p.make_move(m, st, true);
        const bool check = p.checkers() != 0;
        p.unmake_move(m);
        return check;
    }

    // Every pseudo-legal move of the situation, the generator's way.
    static std::vector<Move> pseudo_legal(const Position& pos) {
        ScoredMove list[MAX_MOVES];
        return to_vector(list,
                         pos.checkers() ? generate_evasions(pos, list) : generate_non_evasions(pos, list));
    }

    // A move from the list (or, now and then, a stale or invalid code) to
    // act as the table move or a refutation.
    static Move pick_candidate(const std::vector<Move>& moves, Rng& rng) {
        const uint64_t r = rng.next();
        if (r % 5 == 0 || moves.empty()) return Move(r >> 20 & 0xFFFF);  // usually not pseudo-legal here
        return moves[(r >> 8) % moves.size()];
    }

    PositionOwner owner_;
    std::unique_ptr<HistoryTables> history_;
    const PieceSquareHistory* cont_[6];
};

TEST_F(RandomGames, MainPickerHandsOutEveryMoveOnceInStageOrder) {
    int positions = 0, with_tt = 0;
    for_each_position([&](const Position& pos, Rng& rng) {
        const std::vector<Move> all = pseudo_legal(pos);
        const Move tt = pick_candidate(all, rng);
        Move killers[2] = {pick_candidate(all, rng), pick_candidate(all, rng)};
        if (killers[1] == killers[0])  // the search never stores one killer twice
            killers[1] = MOVE_NONE;
        const Move counter = pick_candidate(all, rng);
        const bool usable = tt && pos.is_pseudo_legal(tt);
        with_tt += usable;
        ++positions;

        MoveSelector picker(pos, tt, 1 + int(rng.next() % 12), *history_, cont_, counter, killers);
        std::vector<Move> got;
        int last_stage = -1;
        bool seen_quiet_stage = false;
        while (const Move m = picker.next_move(false)) {
            got.push_back(m);
            // Evasions include king steps onto attacked squares, left to the
            // legality test; everything else is pseudo-legal as it stands.
            const bool king_evasion = pos.checkers() && move_from(m) == pos.king_square(pos.side_to_move());
            ASSERT_TRUE(king_evasion || pos.is_pseudo_legal(m)) << pos.to_fen() << " move " << m;
            const int stage = picker.stage();
            ASSERT_GE(stage, last_stage) << pos.to_fen();
            last_stage = stage;
            if (pos.checkers()) continue;
            if (stage == 2 || stage == 6) {  // good and bad captures
                ASSERT_TRUE(is_capture_stage(pos, m)) << pos.to_fen();
            }
            if (stage == 3 || stage == 5) {  // refutations and quiets
                ASSERT_FALSE(is_capture_stage(pos, m)) << pos.to_fen();
            }
            seen_quiet_stage |= stage == 5;
            if (stage == 6) {
                ASSERT_TRUE(seen_quiet_stage || std::none_of(all.begin(), all.end(),
                                                             [&](Move q) {
                                                                 return !is_capture_stage(pos, q) &&
                                                                        std::find(got.begin(), got.end(),
                                                                                  q) == got.end();
                                                             }))
                    << "a losing capture before the quiets: " << pos.to_fen();
            }
        }
        if (usable) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), tt) << pos.to_fen();
        }
        std::vector<Move> sorted_got = got, sorted_all = all;
        std::sort(sorted_got.begin(), sorted_got.end());
        std::sort(sorted_all.begin(), sorted_all.end());
        ASSERT_EQ(std::adjacent_find(sorted_got.begin(), sorted_got.end()), sorted_got.end())
            << "duplicate from " << pos.to_fen();
        ASSERT_EQ(sorted_got, sorted_all) << pos.to_fen();
    });
    EXPECT_GT(positions, 1000);
    EXPECT_GT(with_tt, 300);
}

TEST_F(RandomGames, SkippingQuietsKeepsRefutationsAndLosingCaptures) {
    for_each_position([&](const Position& pos, Rng& rng) {
        if (pos.checkers()) return;
        const std::vector<Move> all = pseudo_legal(pos);
        Move killers[2] = {pick_candidate(all, rng), pick_candidate(all, rng)};
        if (killers[1] == killers[0]) killers[1] = MOVE_NONE;
        MoveSelector picker(pos, MOVE_NONE, 3, *history_, cont_, MOVE_NONE, killers);
        std::set<Move> got;
        while (const Move m = picker.next_move(true)) got.insert(m);
        for (Move m : all) {
            const bool refutation = (m == killers[0] || m == killers[1]) && !is_capture_stage(pos, m);
            if (is_capture_stage(pos, m) || refutation)
                EXPECT_TRUE(got.count(m)) << pos.to_fen();
            else
                EXPECT_FALSE(got.count(m)) << "quiet move handed out: " << pos.to_fen();
        }
    });
}

TEST_F(RandomGames, EvasionCapturesComeFirst) {
    int in_check = 0;
    for_each_position([&](const Position& pos, Rng&) {
        if (!pos.checkers()) return;
        ++in_check;
        const Move no_killers[2] = {MOVE_NONE, MOVE_NONE};
        MoveSelector picker(pos, MOVE_NONE, 5, *history_, cont_, MOVE_NONE, no_killers);
        bool quiet_seen = false;
        while (const Move m = picker.next_move(false)) {
            if (is_capture_stage(pos, m))
                ASSERT_FALSE(quiet_seen) << pos.to_fen();
            else
                quiet_seen = true;
        }
    });
    EXPECT_GT(in_check, 20);
}

TEST_F(RandomGames, QuiescencePickerStages) {
    for_each_position([&](const Position& pos, Rng& rng) {
        const std::vector<Move> all = pseudo_legal(pos);
        const Square recapture = rng.next() % 2 ? Square(rng.next() % 64) : SQ_NONE;
        for (int depth : {0, -1, -5}) {
            MoveSelector picker(pos, MOVE_NONE, depth, *history_, cont_, recapture);
            std::vector<Move> got;
            while (const Move m = picker.next_move(false)) got.push_back(m);
            std::vector<Move> expected;
            if (pos.checkers()) {
                expected = all;  // every evasion
            } else {
                for (Move m : all)
                    if (is_capture_stage(pos, m) && (depth >= -4 || move_to(m) == recapture))
                        expected.push_back(m);
            }
            std::vector<Move> captures_got;
            for (Move m : got)
                if (pos.checkers() || is_capture_stage(pos, m)) captures_got.push_back(m);
            std::sort(expected.begin(), expected.end());
            std::sort(captures_got.begin(), captures_got.end());
            ASSERT_EQ(captures_got, expected) << pos.to_fen() << " depth " << depth;

            // Quiet checks only at depth 0, after the captures, and they
            // include every quiet move that gives check (king moves onto a
            // queen line of the enemy king excepted).
            const auto first_quiet = std::find_if(
                got.begin(), got.end(), [&](Move m) { return !pos.checkers() && !is_capture_stage(pos, m); });
            if (pos.checkers() || depth != 0) {
                ASSERT_EQ(first_quiet, got.end()) << pos.to_fen() << " depth " << depth;
                continue;
            }
            ASSERT_TRUE(std::all_of(first_quiet, got.end(), [&](Move m) {
                return !is_capture_stage(pos, m) && move_kind(m) == NORMAL;
            })) << pos.to_fen();
            const Square their_king = pos.king_square(Color(pos.side_to_move() ^ 1));
            for (Move m : all) {
                if (is_capture_stage(pos, m) || move_kind(m) != NORMAL || !pos.is_legal(m) || !checks(pos, m))
                    continue;
                if (type_of(pos.moved_piece(m)) == KING &&
                    (piece_attacks(QUEEN, their_king, 0) & square_bb(move_to(m))))
                    continue;
                EXPECT_NE(std::find(first_quiet, got.end(), m), got.end())
                    << "quiet check missing: " << pos.to_fen() << " move " << m;
            }
        }
    });
}

// With an empty capture history a capture scores 7/16 of the captured piece's
// value, and the good-capture stage keeps exactly the captures whose exchange
// loses no more than that score; all others wait for the bad-capture stage.
TEST_F(RandomGames, CapturesFailingTheExchangeTestComeOnlyAtTheBadCaptureStage) {
    constexpr int GOOD_CAPTURES = 2, BAD_CAPTURES = 6;
    int bad = 0;
    for_each_position([&](const Position& pos, Rng&) {
        if (pos.checkers()) return;
        const Move no_killers[2] = {MOVE_NONE, MOVE_NONE};
        MoveSelector picker(pos, MOVE_NONE, 5, *history_, cont_, MOVE_NONE, no_killers);
        while (const Move m = picker.next_move(false)) {
            if (!is_capture_stage(pos, m)) continue;
            const int score = 7 * piece_value[type_of(pos.piece_on(move_to(m)))] / 16;
            const bool passes = pos.see_at_least(m, -score);
            if (passes) {
                EXPECT_EQ(picker.stage(), GOOD_CAPTURES) << pos.to_fen() << " move " << m;
            } else {
                EXPECT_EQ(picker.stage(), BAD_CAPTURES) << pos.to_fen() << " move " << m;
                ++bad;
            }
        }
    });
    EXPECT_GT(bad, 100);
}

TEST(MovePickerStages, ExchangeTestOfSingleCaptures) {
    Testing::init_search_tables();
    auto history = std::make_unique<HistoryTables>();
    history->clear();
    const PieceSquareHistory* cont[6];
    for (auto& c : cont) c = history->sentinel();
    PositionOwner owner;
    struct Case {
        const char* fen;
        Move capture;
        bool good;
    };
    const Case cases[] = {
        // Bishop takes a knight defended by a pawn: loses 44, less than the
        // knight's score, so it is still a good capture.
        {"4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", make_move(14, 35), true},
        // Rook takes a pawn defended by a pawn: loses a rook for a pawn.
        {"4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", make_move(3, 35), false},
        // Queen takes a knight defended by a pawn.
        {"4k3/8/2p5/3n4/8/8/8/3QK3 w - - 0 1", make_move(3, 35), false},
        // Knight takes an undefended rook.
        {"4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1", make_move(20, 35), true},
    };
    for (const Case& c : cases) {
        StateList states(1);
        Position pos;
        pos.set_from_fen(c.fen, false, &states.back(), &owner);
        const Move none[2] = {0, 0};
        MoveSelector picker(pos, MOVE_NONE, 5, *history, cont, MOVE_NONE, none);
        int stage = -1;
        while (const Move m = picker.next_move(false))
            if (m == c.capture) stage = picker.stage();
        EXPECT_EQ(stage, c.good ? 2 : 6) << c.fen;
    }
}

TEST(MovePickerScores, ThreatBonusesAndMaluses) {
    // With every history zero a quiet move's score is only its threat terms
    // (plus 16384 for a check); the picker hands quiets out best first.
    Testing::init_search_tables();
    auto history = std::make_unique<HistoryTables>();
    std::memset(static_cast<void*>(history.get()), 0, sizeof *history);
    const PieceSquareHistory* cont[6];
    for (auto& c : cont) c = &history->continuation_history[0][0][0][0];
    PositionOwner owner;
    struct Case {
        const char* fen;
        Move first;   // the best quiet move
        Move second;  // must come later
    };
    const Case cases[] = {
        // Queen on d1 attacked by the rook on d8: escaping to a safe square
        // (+50000) beats any neutral quiet move.
        {"3r2k1/8/8/8/8/8/5PPP/3Q2K1 w - - 0 1", make_move(3, 1), make_move(13, 21)},
        // A safe queen stepping onto a square hit by rook, knight and pawn
        // (-80000) comes after a neutral move.
        {"3r2k1/8/4p3/Q7/1n6/8/5PPP/6K1 w - - 0 1", make_move(15, 23), make_move(32, 35)},
    };
    for (const Case& c : cases) {
        StateList states(1);
        Position pos;
        pos.set_from_fen(c.fen, false, &states.back(), &owner);
        const Move none[2] = {0, 0};
        MoveSelector picker(pos, MOVE_NONE, 10, *history, cont, MOVE_NONE, none);
        std::vector<Move> order;
        while (const Move m = picker.next_move(false)) order.push_back(m);
        const auto a = std::find(order.begin(), order.end(), c.first);
        const auto b = std::find(order.begin(), order.end(), c.second);
        ASSERT_NE(a, order.end()) << c.fen;
        ASSERT_NE(b, order.end()) << c.fen;
        EXPECT_LT(a - order.begin(), b - order.begin()) << c.fen;
    }
}

}  // namespace
}  // namespace Tavrek
