// The main thread and the experience store: the experience book's choice and
// its info lines, and the learning update with its MultiPV entries and pause.
#include <gtest/gtest.h>

#include <set>

#include "board/move_text.h"
#include "learning/experience_fixture.h"
#include "learning/experience_learning.h"
#include "search/limits.h"
#include "search/search_test_env.h"
#include "search/thread.h"
#include "search/worker_pool.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;
using Testing::START_POSITION;
using Testing::TestPosition;

// Drives the experience book and the learning update through the global worker pool, search
// settings and experience store. The book tests store records under a position's key, ask the main
// thread for its book move, and compare both the move and the printed info lines. The learning
// tests skip the search: they write finished results straight into the threads, have the main
// thread record them, then read the resulting chain back from the store. As these objects are
// shared by the whole process, set-up gives each test an empty store with learning running, and
// tear-down puts defaults back.
Move move_of(const Position& pos, std::string text) { return UCI::parse_move(pos, text); }

class ExperienceMoves : public ExperienceFileTest {
protected:
    void SetUp() override {
        ExperienceFileTest::SetUp();
        Testing::init_search_tables();
        // Three threads, because the learning tests fill in results for threads 0, 1 and 2.
        worker_pool.resize(3, 1);
        search_settings = SearchSettings();
        search_settings.experience_book_min_depth = 17;
        Experience::experience_store = std::make_unique<ExperienceData>();
        Experience::learning_paused = false;
    }
    void TearDown() override {
        // Later tests in the same process would otherwise inherit the store, the pause flag, the
        // changed settings and the three threads.
        Experience::destroy_store();
        Experience::learning_paused = false;
        search_settings = SearchSettings();
        worker_pool.resize(1, 1);
        ExperienceFileTest::TearDown();
    }

    // Files the move under the position it is played from, so a reply needs the position after the
    // earlier moves. Text that parses to move 0 fails the test, but ASSERT_NE leaves only this
    // helper and the calling test runs on.
    void store(const Position& pos, const std::string& move, int32_t value, int32_t depth, uint16_t count) {
        const Record r{pos.rule50_adjusted_key(), uint32_t(move_of(pos, move)), value, depth, count};
        ASSERT_NE(r.move, 0u) << move;
        Experience::experience_store->add_learned(make_entry(r), ExperienceData::Source::PrincipalVariation);
    }

    // The experience book's move, and the lines it printed.
    std::string pick(Position& pos, std::string* lines = nullptr) {
        // Only one capture of stdout can be active at a time, so a test must not call this inside
        // a capture of its own.
        testing::internal::CaptureStdout();
        const Move m = worker_pool.main()->pick_experience_book_move(pos);
        const std::string out = testing::internal::GetCapturedStdout();
        if (lines) *lines = out;
        return UCI::format_move(m, false);
    }
};

TEST_F(ExperienceMoves, TheBookPlaysTheBestCandidateShownLast) {
    TestPosition root(START_POSITION);
    // Without stored replies each quality is the count.
    store(root.pos, "g1f3", 10, 20, 1);
    store(root.pos, "e2e4", 30, 20, 5);
    store(root.pos, "c2c4", 50, 16, 9);  // below "Experience Book Min Depth"
    store(root.pos, "d2d4", 20, 18, 3);
    std::string lines;
    EXPECT_EQ(pick(root.pos, &lines), "e2e4");
    // Candidates are printed from worst to best, with counts 1, 3 and 5. The nodes field numbers
    // the lines and is not the quality. Stored values 10, 20 and 30 appear as score cp 3, 6 and 9.
    EXPECT_EQ(lines,
              "info depth 20 seldepth 20 multipv 1 score cp 3 nodes 1 nps 0 tbhits 0 time 0 pv g1f3\n"
              "info depth 18 seldepth 18 multipv 1 score cp 6 nodes 2 nps 0 tbhits 0 time 0 pv d2d4\n"
              "info depth 20 seldepth 20 multipv 1 score cp 9 nodes 3 nps 0 tbhits 0 time 0 pv e2e4\n");

    // With the limit at 16, c2c4 qualifies, and its count of 9 beats the 5 of e2e4.
    search_settings.experience_book_min_depth = 16;
    EXPECT_EQ(pick(root.pos), "c2c4");
}

TEST_F(ExperienceMoves, WithoutBestMoveTheBookDrawsFromTheBetterHalf) {
    TestPosition root(START_POSITION);
    const char* moves[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3"};
    for (int i = 0; i < 7; ++i) store(root.pos, moves[i], 10, 20, uint16_t(7 - i));  // quality 7 .. 1
    search_settings.experience_book_best_move = false;
    std::set<std::string> chosen;
    // With three equally likely moves, the chance that 300 draws miss a given one is (2/3)^300, so
    // the set comparison is reliable in practice.
    for (int i = 0; i < 300; ++i) chosen.insert(pick(root.pos));
    EXPECT_EQ(chosen, (std::set<std::string>{"a2a3", "b2b3", "c2c3"})) << "7 candidates: index r mod 3";

    // A fresh store is needed, since the seven earlier moves would still be candidates. The counts
    // are now 7, 6, 5 and 4.
    Experience::experience_store = std::make_unique<ExperienceData>();
    for (int i = 0; i < 4; ++i) store(root.pos, moves[i], 10, 20, uint16_t(7 - i));
    chosen.clear();
    for (int i = 0; i < 300; ++i) chosen.insert(pick(root.pos));
    EXPECT_EQ(chosen, (std::set<std::string>{"a2a3", "b2b3"})) << "4 candidates: index r mod 2";

    search_settings.experience_book_best_move = true;
    // If the random draw were still active, twenty picks would almost surely include b2b3.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pick(root.pos), "a2a3");
}

TEST_F(ExperienceMoves, TheBookPassesOverDrawsAndPoorLines) {
    TestPosition root(START_POSITION);
    for (std::string m : {"g1f3", "g8f6", "b1c3", "b8c6"}) root.play(m);
    store(root.pos, "c3b1", 10, 20, 9);  // back to the position after 1. Nf3 Nf6
    TestPosition after(START_POSITION);
    for (std::string m : {"g1f3", "g8f6", "b1c3", "b8c6", "c3b1"}) after.play(m);
    // This stored reply completes the repetition: once both knights are home, the position after
    // 1. Nf3 Nf6 is back with White to move. Without the draw rule, c3b1 would win on its count of
    // 9.
    store(after.pos, "c6b8", 10, 20, 1);

    store(root.pos, "e2e4", 10, 20, 1);  // a reply whose value climbs: quality below 0
    TestPosition e4(START_POSITION);
    for (std::string m : {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4"}) e4.play(m);
    // Values are from the side to move. Black's goes from -500 here to 500 two plies later, and
    // that climb counts against e2e4.
    store(e4.pos, "d7d5", -500, 20, 1);
    TestPosition d5(START_POSITION);
    for (std::string m : {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "d7d5"}) d5.play(m);
    store(d5.pos, "e4d5", 10, 20, 1);
    TestPosition exd5(START_POSITION);
    for (std::string m : {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "d7d5", "e4d5"}) exd5.play(m);
    store(exd5.pos, "f6d5", 500, 20, 1);

    // The starting text shows that an empty result really came from the capture.
    std::string lines = "unset";
    EXPECT_EQ(pick(root.pos, &lines), "(none)");
    EXPECT_EQ(lines, "");

    store(root.pos, "d2d4", 10, 20, 1);
    EXPECT_EQ(pick(root.pos, &lines), "d2d4");
    EXPECT_EQ(lines,
              "info depth 20 seldepth 20 multipv 1 score cp 3 nodes 1 nps 0 tbhits 0 time 0 pv d2d4\n");
}

class ExperienceLearning : public ExperienceMoves {
protected:
    // Sets thread i's root and first root candidate.
    void result(size_t i, const std::string& fen, const std::string& move, Value score, int depth) {
        // Leaves the thread as if it had finished a search with one candidate. The root position
        // must be set first, because the move text is parsed against it.
        Thread& th = *worker_pool[i];
        th.root_pos.set_from_fen(fen, false, &th.root_state, &th);
        th.root_moves.clear();
        th.root_moves.emplace_back(move_of(th.root_pos, move));
        th.root_moves[0].score = score;
        th.completed_depth = depth;
    }
    std::vector<Record> learned(const std::string& fen) {
        TestPosition p(fen);
        return chain_of(*Experience::experience_store, p.pos.rule50_adjusted_key());
    }
};

TEST_F(ExperienceLearning, ThePlayedLineAndTheOtherThreadsMoves) {
    TestPosition root(START_POSITION);
    const Key key = root.pos.rule50_adjusted_key();
    const uint32_t e4 = uint32_t(move_of(root.pos, "e2e4")), d4 = uint32_t(move_of(root.pos, "d2d4"));

    result(0, START_POSITION, "e2e4", 25, 12);
    result(1, START_POSITION, "d2d4", 40, 18);
    result(2, START_POSITION, "d2d4", 45, 18);
    worker_pool.main()->record_experience(*worker_pool[0]);
    // Threads 1 and 2 agree on d2d4 at depth 18, so they give one entry of count 1 with the mean
    // value, (40 + 45) / 2 = 42 in whole numbers. It heads the chain, ahead of the played but
    // shallower e2e4.
    EXPECT_EQ(learned(START_POSITION), (std::vector<Record>{{key, d4, 42, 18, 1}, {key, e4, 25, 12, 1}}));
    EXPECT_FALSE(Experience::learning_paused);

    Experience::experience_store = std::make_unique<ExperienceData>();
    result(2, START_POSITION, "d2d4", 45, 17);  // shallower: the deeper thread's result stands
    worker_pool.main()->record_experience(*worker_pool[0]);
    EXPECT_EQ(learned(START_POSITION), (std::vector<Record>{{key, d4, 40, 18, 1}, {key, e4, 25, 12, 1}}));

    Experience::experience_store = std::make_unique<ExperienceData>();
    result(1, START_POSITION, "e2e4", 40, 18);  // agrees with the thread played
    result(2, START_POSITION, "e2e4", 45, 18);
    result(0, START_POSITION, "d2d4", 25, 12);
    // Thread 2 backs the played move, yet its 45 is not averaged in: the entry keeps thread 1's
    // own 40. The main thread's d2d4 is now the differing move and gets the second entry.
    worker_pool.main()->record_experience(*worker_pool[1]);  // a worker's line is played
    EXPECT_EQ(learned(START_POSITION), (std::vector<Record>{{key, e4, 40, 18, 1}, {key, d4, 25, 12, 1}}));
}

TEST_F(ExperienceLearning, ADecidedGamePausesLearningAndSaves) {
    const std::string endgame = "8/5k2/3p4/3P1p2/5P2/4K3/8/8 w - - 0 60";  // 6 pieces
    // The capture starts before the load so that anything the load prints stays out of the test
    // output too.
    testing::internal::CaptureStdout();
    Experience::experience_store->load(path("p.exp"), true);  // not there: the file it will save to
    // All three threads agree, so there is one PV entry and no MultiPV entry to save.
    for (size_t i = 0; i < 3; ++i) result(i, endgame, "e3d4", 30, 12);
    worker_pool.main()->record_experience(*worker_pool[0]);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(Experience::learning_paused);
    EXPECT_NE(out.find("info string Saved 1 PV and 0 MultiPV entries to experience file: " + path("p.exp")),
              std::string::npos)
        << out;
    // The saved file must hold the same records as the store, which still has the entry after
    // saving.
    EXPECT_EQ(v2_records(read_bytes("p.exp")), learned(endgame));
}

}  // namespace
}  // namespace Tavrek::Test
