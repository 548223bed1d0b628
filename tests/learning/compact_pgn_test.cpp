// Compact game records: which lines are games, which games are malformed,
// which games the evidence of their scores keeps, and the records a kept game
// gives.
#include "learning/compact_pgn.h"

#include <gtest/gtest.h>

#include <functional>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::CompactPgnCounters;
using Experience::CompactPgnReader;
using Experience::CompactPgnSettings;
using Experience::GameOutcome;
using Testing::START_POSITION;
using Testing::TestPosition;

// 16 plies without a repeated position.
const std::vector<std::string> RUY_LOPEZ = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6",
                                            "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8"};
// 16 king moves along the back ranks from e1 and e8: positions recur once,
// none a third time.
const std::vector<std::string> KING_WALK = {"e1d1", "e8d8", "d1c1", "d8c8", "c1b1", "c8b8", "b1c1", "b8c8",
                                            "c1d1", "c8d8", "d1e1", "d8e8", "e1f1", "e8f8", "f1g1", "f8g8"};
// 16 king moves that return to the start every 4: its third occurrence comes
// after 8.
const std::vector<std::string> KING_SHUFFLE = {"e1d1", "e8d8", "d1e1", "d8e8", "e1d1", "e8d8",
                                               "d1e1", "d8e8", "e1d1", "e8d8", "d1e1", "d8e8",
                                               "e1d1", "e8d8", "d1e1", "d8e8"};

// Kings on e1 and e8 and pieces that leave the back ranks free for the walk.
const std::string KINGS = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
const std::string KR_V_K = "4k3/8/8/8/R7/8/8/4K3 w - - 0 1";

// Items "move:score:depth", the score of item i (0 for the first move) given
// by `score`, from the view of the side to move.
std::vector<std::string> scored(const std::vector<std::string>& moves,
                                const std::function<int(size_t)>& score, int depth = 10) {
    std::vector<std::string> items;
    for (size_t i = 0; i < moves.size(); ++i)
        items.push_back(moves[i] + ":" + std::to_string(score(i)) + ":" + std::to_string(depth));
    return items;
}

std::string game(const std::string& fen, const std::string& result, const std::vector<std::string>& items) {
    std::string line = "{" + fen + "," + result;
    for (const std::string& item : items) line += "," + item;
    return line + "}";
}

// +v at white's turns and -v at black's: white stands better by v throughout.
std::function<int(size_t)> white_better(int v) {
    return [v](size_t i) { return i % 2 == 0 ? v : -v; };
}
std::function<int(size_t)> black_better(int v) { return white_better(-v); }
std::function<int(size_t)> constant(int v) {
    return [v](size_t) { return v; };
}

struct Reader {
    CompactPgnReader reader;
    std::vector<char> records;
    explicit Reader(const CompactPgnSettings& settings = {})
        : reader((Testing::init_board_tables(), settings)) {}
    GameOutcome read(const std::string& line) { return reader.read_line(line, records); }
    const CompactPgnCounters& counters() const { return reader.counters(); }
    std::vector<Record> written() const {
        return v2_records(std::string(Experience::experience_signature) +
                          std::string(records.begin(), records.end()));
    }
};

TEST(CompactPgnSettings, ArgumentsAreReadAsLeadingNumbers) {
    struct Case {
        std::vector<std::string> arguments;
        CompactPgnSettings expected;
    };
    const Case cases[] = {
        {{}, {1000, 32000, 4, 246}},
        {{"50", "100", "6", "30"}, {50, 100, 6, 30}},
        {{"12moves", "x"}, {12, 0, 4, 246}},
        // The depths are never below 4, however given.
        {{"1", "2", "-3", "3"}, {1, 2, 4, 4}},
        {{" +7", "-5", "10", "8"}, {7, -5, 10, 8}},
        {{"99999999999", "-99999999999"}, {2147483647, -2147483647 - 1, 4, 246}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(Experience::compact_pgn_settings(c.arguments), c.expected);
    }
}

TEST(CompactPgnReader, OnlyLinesInBracesAreGamesAndOnlyGamesWithMovesAreRead) {
    struct Case {
        const char* line;
        uint64_t games;
    };
    const Case cases[] = {
        {"", 0},
        {"e2e4 e7e5", 0},
        {"{", 0},
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,w,e2e4", 0},
        {" {rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,w,e2e4}", 0},
        {"{}", 1},
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1}", 1},
        // Two fields: a game, and nothing more, whatever the FEN.
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,w}", 1},
        {"{no fen,d}\r", 1},
        // A result other than w, b or d: a game, and nothing more, whatever
        // the FEN and the moves.
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,x,e2e4:20:10}", 1},
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,W,e2e4:20:10,e7e5:-20:10}", 1},
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,,e2e4:20:10}", 1},
        {"{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1,x}", 1},
        {"{no fen,draw,e2e4}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Reader r;
        EXPECT_EQ(r.read(c.line), GameOutcome::NotAGame);
        CompactPgnCounters expected;
        expected.games = c.games;
        EXPECT_EQ(r.counters(), expected);
        EXPECT_TRUE(r.records.empty());
    }
}

// Only a malformed game counts as an error: after a game that is read, a
// record with no known result or without a move is a game and nothing more.
TEST(CompactPgnReader, ShortRecordsAndUnknownResultsAreNoErrors) {
    const std::string start = START_POSITION;
    Reader r;
    EXPECT_EQ(r.read(game(start, "w", {"e2e4:30:20", "e7e5:-20:20"})), GameOutcome::Rejected);
    EXPECT_EQ(r.read(game(start, "x", {"e2e4:10:20"})), GameOutcome::NotAGame);
    EXPECT_EQ(r.read(game(start, "x", {})), GameOutcome::NotAGame);
    EXPECT_EQ(r.read(game(start, "w", {})), GameOutcome::NotAGame);
    CompactPgnCounters expected;
    expected.games = 4;
    expected.rejected_games = 1;     // 2 moves are too few
    expected.moves_with_scores = 2;  // those of the first game only
    EXPECT_EQ(r.counters(), expected);
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(Experience::compact_pgn_progress_line(100.0, r.counters(), "0 B"),
              "100.00% -> Games: 4 (errors: 0), WBD: 0/0/0, Moves: 2 (2 with scores, 0 without scores, 0 "
              "ignored). Exp size: 0 B");
}

TEST(CompactPgnReader, MalformedRecordsAreErrorsThatDropTheirGame) {
    using namespace std::string_literals;
    const std::string start = START_POSITION;
    // Two good moves, then the item under test, then a good third move.
    const auto with_item = [&](const std::string& item) {
        return game(start, "w", {"e2e4:20:10", "e7e5:-20:10", item, "b8c6:-20:10"});
    };
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"no kings", game("8/8/8/8/8/8/8/8 w - - 0 1", "w", {"a2a3"})},
        {"seven ranks", game("rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "w", {"e2e4"})},
        {"words", game("no position here", "d", {"e2e4"})},
        {"side not to move in check", game("4k3/8/8/8/8/8/8/R3K2r b - - 0 1", "b", {"e8e7"})},
        // with the NUL bytes read as pieces, e1f1 would take one
        {"NUL bytes in the placement", game("4k3/8/8/8/8/8/8/4K\0\0\0 w - - 0 1"s, "w", {"e1f1"})},
        {"move not legal", with_item("g1g3:20:10")},
        {"not a move", with_item("zz:20:10")},
        {"empty item", with_item("")},
        {"only check signs", with_item("+#:20:10")},
        {"four parts", with_item("g1f3:20:10:1")},
        {"score not a number", with_item("g1f3:twenty:10")},
        {"score with trailing text", with_item("g1f3:20cp:10")},
        {"empty score before a depth", with_item("g1f3::10")},
        {"score beyond 32 bits", with_item("g1f3:2147483648:10")},
        {"depth not a number", with_item("g1f3:20:deep")},
        {"depth beyond 32 bits", with_item("g1f3:20:-2147483649")},
        {"lone sign as depth", with_item("g1f3:20:-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        EXPECT_EQ(r.read(c.line), GameOutcome::Error);
        EXPECT_EQ(r.counters().games, 1u);
        EXPECT_EQ(r.counters().errors, 1u);
        EXPECT_EQ(r.counters().rejected_games, 0u);
        EXPECT_EQ(r.counters().white_wins, 0u);
        EXPECT_TRUE(r.records.empty());
        // The reader goes on with the next game.
        EXPECT_EQ(r.read(game(start, "w", scored(RUY_LOPEZ, white_better(700)))), GameOutcome::Accepted);
        EXPECT_EQ(r.counters().white_wins, 1u);
    }
}

TEST(CompactPgnReader, TheScoresMustBearOutTheRecordedResult) {
    const std::string start = START_POSITION;
    const std::vector<std::string> fifteen(RUY_LOPEZ.begin(), RUY_LOPEZ.end() - 1);
    // The first 9 moves without scores, then 7 scored ones.
    const auto last_seven = [&](int score) {
        std::vector<std::string> items(RUY_LOPEZ.begin(), RUY_LOPEZ.begin() + 9);
        for (size_t i = 9; i < 16; ++i) items.push_back(RUY_LOPEZ[i] + ":" + std::to_string(score) + ":10");
        return items;
    };
    // Scores at white's turns only; black's moves carry none.
    const auto white_turns = [&](const std::function<int(size_t)>& score) {
        std::vector<std::string> items;
        for (size_t i = 0; i < 16; ++i)
            items.push_back(i % 2 ? RUY_LOPEZ[i] : RUY_LOPEZ[i] + ":" + std::to_string(score(i)) + ":10");
        return items;
    };
    // 8 even scores (draw evidence 16), then 8 of the given score.
    const auto even_then = [&](int score) {
        return scored(RUY_LOPEZ, [score](size_t i) { return i < 8 ? 0 : score; });
    };
    // White mates in the end, after an even game.
    const auto white_mates = [](size_t i) { return i < 10 ? 0 : i % 2 == 0 ? 32000 : -32000; };

    struct Case {
        const char* what;
        std::string line;
        GameOutcome expected;
    };
    const Case cases[] = {
        // Each pair of moves adds 2 + 4 to white's evidence: past 15 after 6 moves.
        {"white better, white won", game(start, "w", scored(RUY_LOPEZ, white_better(700))),
         GameOutcome::Accepted},
        {"white better, black won", game(start, "b", scored(RUY_LOPEZ, white_better(700))),
         GameOutcome::Rejected},
        {"white better, drawn", game(start, "d", scored(RUY_LOPEZ, white_better(700))),
         GameOutcome::Rejected},
        {"15 moves are too few", game(start, "w", scored(fifteen, white_better(700))), GameOutcome::Rejected},
        {"black better, black won", game(start, "b", scored(RUY_LOPEZ, black_better(700))),
         GameOutcome::Accepted},
        // Clear but not winning edges (312..623) add 1 or 2 a move: 8 x 1 + 8 x 2.
        {"clear edge, white won", game(start, "w", scored(RUY_LOPEZ, white_better(400))),
         GameOutcome::Accepted},
        // Each side claiming an edge in turn halves the other's evidence.
        {"edges taken in turn", game(start, "w", scored(RUY_LOPEZ, constant(400))), GameOutcome::Rejected},
        {"black winning, white's clear edges halving it",
         game(start, "b", scored(RUY_LOPEZ, [](size_t i) { return i % 2 ? 700 : 400; })),
         GameOutcome::Rejected},
        // Small edges (51..311) add 1 to the draw evidence, even scores 2.
        {"even, drawn", game(start, "d", scored(RUY_LOPEZ, constant(0))), GameOutcome::Accepted},
        {"even, white won", game(start, "w", scored(RUY_LOPEZ, constant(0))), GameOutcome::Rejected},
        {"7 x 50, drawn", game(start, "d", last_seven(50)), GameOutcome::Accepted},
        {"7 x -60, drawn", game(start, "d", last_seven(-60)), GameOutcome::Rejected},
        {"16 x 60, drawn", game(start, "d", scored(RUY_LOPEZ, constant(60))), GameOutcome::Accepted},
        // The bounds of the score bands and of the evidence.
        {"white's evidence 16", game(start, "w", white_turns(constant(700))), GameOutcome::Accepted},
        {"white's evidence 15", game(start, "w", white_turns([](size_t i) { return i == 14 ? 400 : 700; })),
         GameOutcome::Rejected},
        {"8 x 623", game(start, "w", white_turns(constant(623))), GameOutcome::Rejected},
        {"8 x 624 ", game(start, "w", white_turns(constant(624))), GameOutcome::Accepted},
        {"7 x 51, drawn", game(start, "d", last_seven(51)), GameOutcome::Rejected},
        {"even, then 8 x 311, drawn", game(start, "d", even_then(311)), GameOutcome::Accepted},
        {"even, then 8 x 312 halving the draw evidence", game(start, "d", even_then(-312)),
         GameOutcome::Rejected},
        // Mate scores decide at once.
        {"white mates, white won", game(start, "w", scored(RUY_LOPEZ, white_mates)), GameOutcome::Accepted},
        {"white mates, drawn", game(start, "d", scored(RUY_LOPEZ, white_mates)), GameOutcome::Rejected},
        {"mate for white, then for black",
         game(start, "w",
              scored(RUY_LOPEZ, [](size_t i) { return i == 1  ? 32000
                                                      : i % 2 ? -32000
                                                              : 32000; })),
         GameOutcome::Rejected},
        // A shallow scored move is not written but still counts as evidence.
        {"depth 3", game(start, "w", scored(RUY_LOPEZ, white_better(700), 3)), GameOutcome::Accepted},
        // Without a depth a score counts for nothing.
        {"no depths",
         game(start, "w",
              [] {
                  std::vector<std::string> items;
                  for (const std::string& m : RUY_LOPEZ) items.push_back(m + ":700");
                  return items;
              }()),
         GameOutcome::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        EXPECT_EQ(r.read(c.line), c.expected);
        EXPECT_EQ(r.counters().errors, 0u);
        EXPECT_EQ(r.counters().rejected_games, c.expected == GameOutcome::Rejected ? 1u : 0u);
        EXPECT_EQ(r.counters().white_wins + r.counters().black_wins + r.counters().draws,
                  c.expected == GameOutcome::Accepted ? 1u : 0u);
        if (c.expected == GameOutcome::Rejected) {
            EXPECT_TRUE(r.records.empty());
        }
    }
}

TEST(CompactPgnReader, AGameEndsAtTheMoveThatRejectsIt) {
    const std::string start = START_POSITION;
    std::vector<std::string> items = scored(RUY_LOPEZ, white_better(700));
    items[3] = "b8c6:32000:20";  // a mate for black, who lost
    items[5] = "not a move";
    Reader r;
    EXPECT_EQ(r.read(game(start, "w", items)), GameOutcome::Rejected);
    CompactPgnCounters expected;
    expected.games = 1;
    expected.rejected_games = 1;
    expected.moves_with_scores = 4;  // queued before the rejection, then dropped
    EXPECT_EQ(r.counters(), expected);
    EXPECT_TRUE(r.records.empty());
}

TEST(CompactPgnReader, DrawnMaterialAndRepetitionsMakeAGameDrawish) {
    // Every move claims a clear edge for its side: no side's evidence grows
    // and the draw evidence stays 0, so a drawn game is kept only when drawish.
    struct Case {
        const char* what;
        std::string fen;
        const std::vector<std::string>* moves;
        bool drawish;
    };
    const Case cases[] = {
        {"kings alone", KINGS, &KING_WALK, true},
        {"king and knight against king", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", &KING_WALK, true},
        {"king and bishop against king", "4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", &KING_WALK, true},
        {"king and pawn against king", "4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", &KING_WALK, false},
        {"king and rook against king", KR_V_K, &KING_WALK, false},
        {"bishops on dark squares", "4k3/8/8/4b3/3B4/8/8/4K3 w - - 0 1", &KING_WALK, true},
        {"bishops on light squares", "4k3/8/8/3b4/4B3/8/8/4K3 w - - 0 1", &KING_WALK, true},
        {"bishops on unlike squares", "4k3/8/8/3b4/3B4/8/8/4K3 w - - 0 1", &KING_WALK, false},
        {"bishop against knight", "4k3/8/8/3n4/3B4/8/8/4K3 w - - 0 1", &KING_WALK, false},
        {"a third occurrence", KR_V_K, &KING_SHUFFLE, true},
        {"the fifty-move rule", "4k3/8/8/8/R7/8/8/4K3 w - - 100 80", &KING_WALK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        EXPECT_EQ(r.read(game(c.fen, "d", scored(*c.moves, constant(400)))),
                  c.drawish ? GameOutcome::Accepted : GameOutcome::Rejected);
        EXPECT_EQ(r.counters().errors, 0u);
    }
}

TEST(CompactPgnReader, ADrawishPositionRejectsADecidedGame) {
    const auto white_mates = white_better(32000);
    Reader same, unlike;
    EXPECT_EQ(same.read(game("4k3/8/8/4b3/3B4/8/8/4K3 w - - 0 1", "w", scored(KING_WALK, white_mates))),
              GameOutcome::Rejected);
    EXPECT_EQ(same.counters().moves_with_scores, 1u) << "rejected right after the first move";
    EXPECT_EQ(unlike.read(game("4k3/8/8/3b4/3B4/8/8/4K3 w - - 0 1", "w", scored(KING_WALK, white_mates))),
              GameOutcome::Accepted);
    // Up to 31507 a score is no mate and decides nothing.
    const auto first = [](int score) { return [score](size_t i) { return i == 0 ? score : 400; }; };
    Reader below_mate, mate;
    EXPECT_EQ(
        below_mate.read(game("4k3/8/8/4b3/3B4/8/8/4K3 w - - 0 1", "d", scored(KING_WALK, first(31507)))),
        GameOutcome::Accepted);
    EXPECT_EQ(mate.read(game("4k3/8/8/4b3/3B4/8/8/4K3 w - - 0 1", "d", scored(KING_WALK, first(31508)))),
              GameOutcome::Rejected);
}

TEST(CompactPgnReader, AKeptGameGivesARecordForEachScoredMoveInRange) {
    CompactPgnSettings settings;
    settings.max_value = 500;
    settings.min_depth = 6;
    settings.max_depth = 30;
    Reader r(settings);
    std::vector<std::string> items = scored(RUY_LOPEZ, white_better(450), 12);
    items[0] = "e2e4";           // no score
    items[1] = "e7e5:-450";      // no depth
    items[2] = "g1f3:32002:20";  // the mark of no score
    items[3] = "b8c6:-450:5";    // too shallow
    items[4] = "f1b5+:450:31";   // too deep; the check sign is dropped
    items[5] = "a7a6:-501:12";   // above the max value
    items[6] = "b5a4#\r:450:6";  // any trailing signs go
    items[7] = "g8f6:-500:30";   // both limits included
    ASSERT_EQ(r.read(game(START_POSITION, "w", items)), GameOutcome::Accepted);

    std::vector<Record> expected;
    TestPosition p(START_POSITION);
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i) {
        std::string text = RUY_LOPEZ[i];
        const Record rec{p.pos.rule50_adjusted_key(), uint32_t(UCI::parse_move(p.pos, text)),
                         i % 2 == 0 ? 450 : -450, 12, 1};
        if (i == 6) expected.push_back({rec.key, rec.move, 450, 6, 1});
        if (i == 7) expected.push_back({rec.key, rec.move, -500, 30, 1});
        if (i >= 8) expected.push_back(rec);
        ASSERT_TRUE(p.play(RUY_LOPEZ[i]));
    }
    EXPECT_EQ(r.written(), expected);

    CompactPgnCounters counts;
    counts.games = 1;
    counts.white_wins = 1;
    counts.moves_with_scores = 10;
    counts.moves_without_scores = 3;
    counts.ignored_moves = 3;
    EXPECT_EQ(r.counters(), counts);
    EXPECT_EQ(Experience::compact_pgn_progress_line(100.0, r.counters(), "240 B"),
              "100.00% -> Games: 1 (errors: 0), WBD: 1/0/0, Moves: 16 (10 with scores, 3 without scores, 3 "
              "ignored). Exp size: 240 B");
    EXPECT_EQ(Experience::compact_pgn_progress_line(3.14159, r.counters(), "x").substr(0, 10), "  3.14% ->");
}

}  // namespace
}  // namespace Tavrek::Test
