// The experience file over pipes: what a search learns is in the file after
// "quit", a later engine in the same folder plays it from the experience
// book, "exp" and "expex" list it, and the options take effect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "e2e/go_support.h"
#include "learning/experience_fixture.h"
#include "search/uci_text.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;
using Testing::START_POSITION;
using Testing::TestPosition;

// The position after `moves` from the start, for keys and move codes.
struct Line {
    TestPosition p{START_POSITION};
    explicit Line(const std::string& moves = "") {
        std::istringstream is(moves);
        // An empty string plays nothing and leaves the start position. A move that fails to play
        // is reported with EXPECT, since gtest's ASSERT macros return from the function and can't
        // be used in a constructor.
        for (std::string m; is >> m;) EXPECT_TRUE(p.play(m)) << m;
    }
    Key key() const { return p.pos.rule50_adjusted_key(); }
    // The text is read in the position after the line, so it must be a move of the side to move
    // there: after "e2e4", Black's "e7e5".
    uint32_t move(std::string text) const { return uint32_t(UCI::parse_move(p.pos, text)); }
};

// Whether a "go" was answered from the experience book: its only info line
// (besides the network line) is a book line, "nodes 1 nps 0 ...".
bool from_book(const GoResult& r) {
    // Both kinds are counted because a book line alone proves nothing: one book line followed by
    // one search line gives 1 and 1, which is not a book answer. A reply with no "info depth" line
    // gives 0 and 0, also false.
    int search_lines = 0, book_lines = 0;
    for (const auto& l : r.lines) {
        // Searching backwards from index 0 can match at the line's start only, so "info string"
        // lines are passed over.
        if (l.rfind("info depth", 0) != 0) continue;
        if (l.find(" nps 0 tbhits 0 time 0 pv ") != std::string::npos)
            ++book_lines;
        else
            ++search_lines;
    }
    return book_lines > 0 && search_lines == 0;
}

class ExperienceEngine : public ExperienceFileTest {
protected:
    // Tests read the experience file after this returns, when the process has ended and its save
    // at "quit" is done. The output is drained before the wait, since a process blocked on a full
    // pipe would not exit.
    void quit(EngineProcess& e) {
        e.send("quit");
        e.read_all();
        EXPECT_EQ(e.wait_exit(), 0);
    }

    // Searches the start position `times` times, each learned.
    void search_start(EngineProcess& e, int times) {
        for (int i = 0; i < times; ++i) {
            e.send("position startpos");
            e.send("go depth 6");
            // Waiting for the move keeps the next "position" from reaching an engine that is still
            // searching. A failure here returns from this helper, not from the test that called
            // it.
            ASSERT_TRUE(read_until_bestmove(e).ok);
        }
    }

    struct Listed {
        int depth;
        int count;
    };
    // The moves, depths and counts that "expex" lists for the position after
    // `moves` from the start.
    std::map<std::string, Listed> listed(EngineProcess& e, const std::string& moves) {
        // "expex" lists the current position, so the position is set first. The "readyok" that
        // answers the later "isready" marks the end of the listing.
        e.send("position startpos" + (moves.empty() ? "" : " moves " + moves));
        e.send("expex");
        e.send("isready");
        std::vector<std::string> seen;
        EXPECT_TRUE(e.wait_for("readyok", nullptr, &seen));
        // "1 : e2e4 , ...", "10: e2e4 , ...": the number is left-aligned in width 2.
        const std::regex entry(R"(^ *\d+ *: (\S+) *, depth: *(\d+) *, .*, count: (\d+))");
        // Lines that don't match are skipped, so a position without data gives an empty map. "1 :
        // e2e4 , depth: 20, eval: cp 10 , count: 3     , quality: 3" gives e2e4 -> {20, 3}; a line
        // of "exp" has no count and would not match.
        std::map<std::string, Listed> out;
        std::smatch m;
        for (const std::string& line : seen)
            if (std::regex_search(line, m, entry)) out[m[1]] = {std::stoi(m[2]), std::stoi(m[3])};
        return out;
    }

    // The moves and counts that "expex" lists for the start position.
    std::map<std::string, int> listed_counts(EngineProcess& e) {
        std::map<std::string, int> counts;
        for (const auto& [move, l] : listed(e, "")) counts[move] = l.count;
        return counts;
    }

    static int total(const std::map<std::string, int>& counts) {
        int sum = 0;
        for (const auto& [move, count] : counts) sum += count;
        return sum;
    }
};

TEST_F(ExperienceEngine, ASearchIsLearnedAtQuitAndPlayedByTheNextEngine) {
    const std::string moves = "e2e4 e7e5";
    {
        EngineProcess e({}, root());
        e.send("position startpos moves " + moves);
        e.send("go depth 8");
        ASSERT_TRUE(read_until_bestmove(e).ok);
        quit(e);
    }
    const std::vector<Record> records = v2_records(read_bytes("Varkon.exp"));
    // Stops the test here when the count is wrong, because records[0] is read next.
    ASSERT_EQ(records.size(), 1u);
    const Record r = records[0];
    EXPECT_EQ(r.key, Line(moves).key());
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(r.count, 1);
    // The expected book line is built from the record in the file, so the test does not depend on
    // which move or score the search came to.
    const std::string move = UCI::format_move(Move(r.move), false);
    const std::string book_line = "info depth 8 seldepth 8 multipv 1 score " + UCI::format_score(r.value) +
                                  " nodes 1 nps 0 tbhits 0 time 0 pv " + move;

    EngineProcess e({}, root());
    e.send("position startpos moves " + moves);
    // The position sent above stays set for all the calls; they differ only in the limit and in
    // the options changed between them.
    const auto go = [&](const std::string& limit) {
        e.send("go " + limit);
        GoResult g = read_until_bestmove(e);
        EXPECT_TRUE(g.ok);
        return g;
    };
    // At the default "Experience Book Min Depth" (17) the entry is too shallow.
    EXPECT_FALSE(from_book(go("depth 3")));
    // The limit is inclusive: an entry of depth 8 is played at minimum depth 8. It answers even
    // "go depth 20", which asks for more depth than the entry has.
    e.send("setoption name Experience Book Min Depth value 8");
    GoResult g = go("depth 20");
    EXPECT_TRUE(from_book(g));
    EXPECT_EQ(g.bestmove, move);
    EXPECT_NE(std::find(g.lines.begin(), g.lines.end(), book_line), g.lines.end()) << book_line;

    // Game ply 2: "Experience Book Max Moves" 1 allows moves 0 only.
    e.send("setoption name Experience Book Max Moves value 1");
    EXPECT_FALSE(from_book(go("depth 3")));
    // Ply 2 is move 1 (2 / 2), which a limit of 2 lets in. The limit is raised before the book is
    // switched off, so the next search is due to the switch alone, and switching it back on brings
    // the book move again.
    e.send("setoption name Experience Book Max Moves value 2");
    e.send("setoption name Experience Book value false");
    EXPECT_FALSE(from_book(go("depth 3")));
    e.send("setoption name Experience Book value true");
    EXPECT_TRUE(from_book(go("depth 3")));
    quit(e);
    EXPECT_EQ(v2_records(read_bytes("Varkon.exp")), records)
        << "book moves and shallow searches teach nothing";
}

TEST_F(ExperienceEngine, ExpAndExpexListThePositionsMoves) {
    // The start position's two moves are what gets listed. The records of the two later positions
    // serve the rating of e2e4: in the sum further down, 40 is the value of g1f3 and 35 that of
    // e2e4, giving (15 + 20) / 10 = 3 in whole numbers.
    const Line start, e4("e2e4"), e4e5("e2e4 e7e5");
    // The values written here are not centipawns; the listing converts them, so 35 is shown as "cp
    // 10" and -12 as "cp -3".
    write_bytes("Varkon.exp", v2_file({
                                  {start.key(), start.move("d2d4"), -12, 18, 1},
                                  {start.key(), start.move("e2e4"), 35, 20, 3},
                                  {e4.key(), e4.move("e7e5"), -20, 20, 1},
                                  {e4e5.key(), e4e5.move("g1f3"), 40, 20, 1},
                              }));
    EngineProcess e({}, root());
    // The engine's own drawing of the board is cut out of this output and used as the expected
    // text, since "exp" and "expex" print the same board before their lists.
    e.send("d");
    e.send("exp");
    e.send("expex");
    // No record has the position after a2a3, so this "exp" must give the message that there is no
    // data.
    e.send("position startpos moves a2a3");
    e.send("exp");
    e.send("quit");
    std::string out;
    for (const auto& l : e.read_all()) out += l + "\n";
    EXPECT_EQ(e.wait_exit(), 0);

    const size_t board_at = out.find(" +---+");
    const size_t board_end = out.find("Checkers:", board_at);
    // This one check covers both searches: if the board's edge is not found, board_at is npos, and
    // a search that starts at npos finds nothing either.
    ASSERT_NE(board_end, std::string::npos) << out;
    // The board's text, which begins with an empty line.
    std::string board = out.substr(board_at, out.find('\n', board_end) + 1 - board_at);
    board.insert(board.begin(), '\n');
    // e2e4 rates (5 x 3 + 5 x (3 + 40 - 35) / 2) / 10 = 3; d2d4 its count.
    const std::string listing = board +
                                "Experience: \n"
                                "1 : e2e4 , depth: 20, eval: cp 10 \n"
                                "2 : d2d4 , depth: 18, eval: cp -3 \n"
                                "\n" +
                                board +
                                "Experience: \n"
                                "1 : e2e4 , depth: 20, eval: cp 10 , count: 3     , quality: 3     \n"
                                "2 : d2d4 , depth: 18, eval: cp -3 , count: 1     , quality: 1     \n"
                                "\n";
    EXPECT_NE(out.find(listing), std::string::npos) << out;
    EXPECT_NE(out.find("Experience: No experience data found for this position\n"), std::string::npos) << out;
}

TEST_F(ExperienceEngine, IsreadyWaitsForTheLoad) {
    write_bytes("Varkon.exp", v2_file(distinct_records(300000)));
    EngineProcess e({}, root());
    e.send("isready");
    // Holds the lines printed up to "readyok". The load's statistics must be among them, which
    // shows that the answer came after the load had ended.
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
    const std::string stats =
        "info string Varkon.exp -> Total moves: 300000. Total positions: 300000. Duplicate moves: 0. "
        "Fragmentation: 0.00%";
    EXPECT_NE(std::find(seen.begin(), seen.end(), stats), seen.end());
    quit(e);
}

TEST_F(ExperienceEngine, QuitDuringALoadStopsItAndChangesNothing) {
    const std::string bytes = v2_file(distinct_records(1000000));
    write_bytes("Varkon.exp", bytes);
    EngineProcess e({}, root());
    // "quit" is sent without an "isready" before it, so nothing waits for the load of a million
    // records. The file must stay the same byte for byte, and no backup may appear, as one would
    // after a rewrite.
    quit(e);
    EXPECT_EQ(read_bytes("Varkon.exp"), bytes);
    EXPECT_FALSE(exists("Varkon.exp.bak"));
}

TEST_F(ExperienceEngine, ReadonlyAndDisabledWriteNothing) {
    for (const char* option : {"Experience Readonly value true", "Experience Enabled value false"}) {
        SCOPED_TRACE(option);
        EngineProcess e({}, root());
        e.send(std::string("setoption name ") + option);
        e.send("position startpos moves d2d4");
        e.send("go depth 6");
        ASSERT_TRUE(read_until_bestmove(e).ok);
        // "ucinewgame" is a point where an engine saves, and "quit" is another; neither may create
        // the file. The "isready" makes sure the first has been dealt with before the second is
        // sent.
        e.send("ucinewgame");
        e.send("isready");
        ASSERT_TRUE(e.wait_for("readyok"));
        quit(e);
        EXPECT_FALSE(exists("Varkon.exp"));
    }
    // Switched off and on again, the store loads its file anew.
    write_bytes("Varkon.exp", v2_file({{Line().key(), Line().move("c2c4"), 5, 20, 2}}));
    EngineProcess e({}, root());
    e.send("setoption name Experience Enabled value false");
    e.send("exp");
    e.send("setoption name Experience Enabled value true");
    e.send("exp");
    e.send("quit");
    std::string out;
    for (const auto& l : e.read_all()) out += l + "\n";
    const size_t none = out.find("Experience: No experience data found for this position");
    const size_t found = out.find("1 : c2c4 , depth: 20");
    EXPECT_NE(none, std::string::npos) << out;
    EXPECT_NE(found, std::string::npos) << out;
    // The order ties each answer to its command: the message belongs to the "exp" sent while the
    // store was off, the move to the one sent after it was on again.
    EXPECT_LT(none, found);
}

TEST_F(ExperienceEngine, ThePauseHoldsUntilTheStartPosition) {
    const std::string endgame = "8/5k2/3p4/3P1p2/5P2/4K3/8/8 w - - 0 60";  // 6 pieces: pauses
    const std::string middlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    EngineProcess e({}, root());
    // The order matters, as all three run in one engine: the middlegame has to follow the endgame
    // to meet the pause, and the start position comes last to lift it.
    for (const std::string& setup : {"fen " + endgame, "fen " + middlegame, std::string("startpos")}) {
        e.send("position " + setup);
        e.send("go depth 6");
        ASSERT_TRUE(read_until_bestmove(e).ok);
    }
    quit(e);
    std::set<Key> keys;
    for (const Record& r : v2_records(read_bytes("Varkon.exp"))) keys.insert(r.key);
    EXPECT_EQ(keys, (std::set<Key>{TestPosition(endgame).pos.rule50_adjusted_key(), Line().key()}))
        << "learned: the endgame (then paused), not the middlegame, and the start position (pause cleared)";
}

TEST_F(ExperienceEngine, TwoEnginesLearnIntoOneFile) {
    // Row 0 is for one engine and row 1 for the other. The eight positions all differ, so no two
    // searches share a key and each must leave one record of its own.
    const char* lines[2][4] = {
        {"e2e4", "d2d4", "c2c4", "g1f3"},
        {"e2e4 e7e5", "d2d4 d7d5", "c2c4 c7c5", "g1f3 g8f6"},
    };
    EngineProcess a({}, root()), b({}, root());
    EngineProcess* engines[2] = {&a, &b};
    // Both searches are started before either answer is read, so the engines work side by side and
    // their saves come close together.
    for (int i = 0; i < 4; ++i) {
        for (int n = 0; n < 2; ++n) {
            engines[n]->send(std::string("position startpos moves ") + lines[n][i]);
            engines[n]->send("go depth 7");
        }
        for (int n = 0; n < 2; ++n) {
            ASSERT_TRUE(read_until_bestmove(*engines[n]).ok);
            engines[n]->send("ucinewgame");  // saves now, while the other engine may be saving too
        }
    }
    quit(a);
    quit(b);
    const std::string bytes = read_bytes("Varkon.exp");
    // The file is a 26-byte signature followed by records of 24 bytes: eight records make 26 + 192
    // = 218 bytes. A remainder would mean that a record was cut short or that two writes got
    // mixed.
    ASSERT_EQ((bytes.size() - 26) % 24, 0u);
    ASSERT_EQ(bytes.substr(0, 26), Experience::experience_signature);
    // A multiset, so that a record written twice shows as a count of 2; a set would hide it.
    std::multiset<Key> keys;
    for (const Record& r : v2_records(bytes)) keys.insert(r.key);
    for (int n = 0; n < 2; ++n)
        for (const char* moves : lines[n]) EXPECT_EQ(keys.count(Line(moves).key()), 1u) << moves;
    EXPECT_EQ(keys.size(), 8u);
}

// The same position searched again and again: the counts "expex" shows
// before "quit" are the counts a restarted engine shows.
TEST_F(ExperienceEngine, CountsListedBeforeQuitAreTheCountsAfterARestart) {
    struct Case {
        const char* what;
        std::vector<int> games;  // searches per game; "ucinewgame" saves in between
    };
    const Case cases[] = {
        {"once", {1}},
        {"twice", {2}},
        {"three times", {3}},
        {"five times", {5}},
        {"twice, saved, once more", {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the file of the case before must go or its counts would
        // be added in.
        std::filesystem::remove(path("Varkon.exp"));
        std::map<std::string, int> before;
        int searches = 0;
        {
            EngineProcess e({}, root());
            // With the book off, every "go" is sure to be a search and so adds to the counts.
            e.send("setoption name Experience Book value false");
            for (size_t g = 0; g < c.games.size(); ++g) {
                // Saves between games but not after the last, so the listing below is taken while
                // the last game's results are still unsaved. For {2, 1}, two searches are in the
                // file and the third is not, and the listing must show 3.
                if (g > 0) e.send("ucinewgame");
                search_start(e, c.games[g]);
                searches += c.games[g];
            }
            before = listed_counts(e);
            quit(e);
        }
        // Searches of one position may choose different moves, so it is the sum over the moves
        // that must equal the number of searches.
        EXPECT_EQ(total(before), searches);
        EngineProcess e({}, root());
        EXPECT_EQ(listed_counts(e), before);
        quit(e);
    }
}

// Helper threads often complete only depth 3 or less, and such results are
// never written: they must add to no count, so that every entry the file
// keeps (depth above 3) lists the same count before "quit" and after a
// restart.
TEST_F(ExperienceEngine, HelperThreadsAddOnlyCountsThatARestartShows) {
    std::map<std::string, int> before;
    {
        EngineProcess e({}, root());
        e.send("setoption name Threads value 8");
        e.send("setoption name Experience Book value false");
        // What the helper threads complete varies from run to run, so the search and save are
        // repeated many times to give a wrong count the chance to show.
        for (int i = 0; i < 40; ++i) {
            e.send("position startpos moves d2d4");
            e.send("go depth 4");
            ASSERT_TRUE(read_until_bestmove(e).ok);
            e.send("ucinewgame");
        }
        // Shallow results may be listed while the engine runs though they are never written, so
        // they are left out of the comparison.
        for (const auto& [move, l] : listed(e, "d2d4"))
            if (l.depth > 3) before[move] = l.count;
        quit(e);
    }
    // Without this, two empty maps would compare equal and the test would pass having checked
    // nothing.
    ASSERT_FALSE(before.empty());
    EngineProcess e({}, root());
    std::map<std::string, int> after;
    // No depth filter here: an entry of depth 3 or less that did reach the file would make the
    // maps differ.
    for (const auto& [move, l] : listed(e, "d2d4")) after[move] = l.count;
    EXPECT_EQ(after, before);
    quit(e);
}

TEST_F(ExperienceEngine, TwoEnginesCountsAddUpInTheFile) {
    std::map<std::string, int> shown[2];
    {
        EngineProcess a({}, root()), b({}, root());
        EngineProcess* engines[2] = {&a, &b};
        for (int n = 0; n < 2; ++n) {
            engines[n]->send("setoption name Experience Book value false");
            // The first engine searches twice and the second once. Both are listed before either
            // quits, so neither listing includes the other's results. A file that kept the work of
            // one engine alone would total 2 or 1, not 3.
            search_start(*engines[n], 2 - n);
            shown[n] = listed_counts(*engines[n]);
        }
        quit(a);
        quit(b);
    }
    std::map<std::string, int> sum = shown[0];
    // A move that only the second engine chose is not in the map yet; sum[move] creates it with 0
    // before adding.
    for (const auto& [move, count] : shown[1]) sum[move] += count;
    EXPECT_EQ(total(sum), 3);
    EngineProcess e({}, root());
    EXPECT_EQ(listed_counts(e), sum);
    quit(e);
}

// A version-1 file that its start-up load did not leave as version 2 still
// takes what the session learns.
TEST_F(ExperienceEngine, AVersionOneFileTakesTheLearningOfItsSession) {
    const Line e4("e2e4");
    // Its position is the one after e2e4, not the start position searched below, so the learned
    // record can't be joined with it and the two are counted apart.
    const Record old{e4.key(), e4.move("e7e5"), 15, 10, 1};
    struct Case {
        const char* what;
        std::string file;
        bool blocked;  // no new file can be made beside it until the session ends
        std::vector<Record> kept;
    };
    const Case cases[] = {
        {"signature only", "Velqo", false, {}},
        {"an upgrade that could not be written", "Velqo" + record_bytes(old), true, {old}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Varkon.exp", "Varkon.exp.bak"}) std::filesystem::remove_all(path(name));
        write_bytes("Varkon.exp", c.file);
        // The block is set after the file is written and before the engine starts, so the upgrade
        // at the load is what it stops.
        if (c.blocked) block_rewrites("Varkon.exp");
        EngineProcess e({}, root());
        e.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(e.wait_for("readyok", nullptr, &seen));
        const std::string still_version_1 =
            "info string The experience file [Varkon.exp] is still version 1: its upgrade is tried again at "
            "the next save";
        // Checked in both directions: the message must appear when the upgrade was blocked and
        // must not appear otherwise.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), still_version_1) != seen.end(), c.blocked);
        search_start(e, 1);
        // Lifted before "quit", so that the save made there can carry out the upgrade and write
        // what was learned.
        if (c.blocked) unblock_rewrites("Varkon.exp");
        quit(e);

        const std::string bytes = read_bytes("Varkon.exp");
        ASSERT_EQ(bytes.substr(0, 26), Experience::experience_signature);
        ASSERT_EQ((bytes.size() - 26) % 24, 0u);
        std::vector<Record> records = v2_records(bytes);
        // One record for the file that held a signature alone (0 + 1), two for the file with an
        // old record (1 + 1).
        ASSERT_EQ(records.size(), c.kept.size() + 1) << "the old records and the one learned";
        for (const Record& r : c.kept)
            EXPECT_NE(std::find(records.begin(), records.end(), r), records.end()) << r;
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const Record& r) { return r.key == Line().key(); }),
                  1);
    }
}

}  // namespace
}  // namespace Tavrek::Test
