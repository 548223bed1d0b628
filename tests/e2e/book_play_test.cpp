// The opening books seen through the real executable: loading by option,
// book moves played without a search, and the conditions around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/board_test_env.h"
#include "e2e/go_support.h"
#include "learning/book_fixture.h"
#include "learning/polyglot_key.h"
#include "support/test_data.h"

namespace Tavrek::Test {
namespace {

using namespace std::chrono_literals;

const std::string TRAP_LINE =
    "position startpos moves d2d4 d7d5 c2c4 e7e5 d4e5 d5d4 e2e3 f8b4 c1d2 d4e3 d2b4 e3f2 e1e2";

bool searched(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.rfind("info depth ", 0) == 0; });
}

// Sets a book file option and waits for its load line.
void set_book(EngineProcess& e, int book, const std::string& path) {
    e.send("setoption name Book" + std::to_string(book) + " File value " + path);
    std::vector<std::string> seen;
    ASSERT_TRUE(e.wait_for("info string Book loaded: " + path, nullptr, &seen))
        << (seen.empty() ? "" : seen.back());
}

// The start position's moves in a book file, as UCI text (none castles).
std::set<std::string> start_moves_of(const std::string& file) {
    Testing::TestPosition start(Testing::START_POSITION);
    const Key key = polyglot_key(start.pos);
    std::ifstream in(file, std::ios::binary);
    std::set<std::string> moves;
    for (unsigned char r[16]; in.read(reinterpret_cast<char*>(r), 16);) {
        Key k = 0;
        for (int i = 0; i < 8; ++i) k = k << 8 | r[i];
        if (k != key) continue;
        const int m = r[8] << 8 | r[9];
        auto square = [](int s) { return std::string{char('a' + (s & 7)), char('1' + (s >> 3))}; };
        moves.insert(square((m >> 6) & 63) + square(m & 63));
    }
    return moves;
}

TEST(BookPlay, StartUpTriesTheDefaultBookFiles) {
    std::string out;
    ASSERT_EQ(run_engine({}, "quit\n", out), 0);
    const auto lines = split_lines(out);
    const auto first = std::find(lines.begin(), lines.end(), "info string Could not open Kelvo.bin");
    ASSERT_NE(first, lines.end()) << out;
    ASSERT_NE(first + 1, lines.end());
    EXPECT_EQ(*(first + 1), "info string Could not open Drisa.bin");
}

TEST(BookPlay, RealBookMoveIsPlayedAtOnceAndInfiniteStillWaits) {
    const std::string file = shared_data("books/performance.bin");
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " not found";
    const std::set<std::string> book_moves = start_moves_of(file);
    ASSERT_FALSE(book_moves.empty());

    EngineProcess e;
    set_book(e, 1, file);
    e.send("position startpos");
    // Without limits only a book move can end this search.
    e.send("go");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(searched(r.lines));
    EXPECT_TRUE(book_moves.count(r.bestmove)) << r.bestmove;

    // "go infinite" never asks the books: it searches and waits for "stop".
    e.send("go infinite");
    std::vector<std::string> before_stop;
    EXPECT_FALSE(e.wait_for("bestmove", nullptr, &before_stop, 700ms));
    EXPECT_TRUE(searched(before_stop));
    e.send("stop");
    ASSERT_TRUE(read_until_bestmove(e).ok);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// The trap's book answers its last position with a knight promotion.
TEST(BookPlay, BookSettingsDecideWhetherTheBookIsAsked) {
    const std::string file = repo_data("books/lasker-trap.bin");
    const struct {
        std::vector<std::string> settings;
        bool from_book;
    } cases[] = {
        {{"setoption name Book1 File value " + file}, true},
        {{"setoption name Book1 File value " + file, "setoption name Book1 BestBookMove value true"}, true},
        {{"setoption name Book2 File value " + file}, true},
        // Thirteen plies played: the book is asked while 13 / 2 is below "Book1 Depth".
        {{"setoption name Book1 File value " + file, "setoption name Book1 Depth value 7"}, true},
        {{"setoption name Book1 File value " + file, "setoption name Book1 Depth value 6"}, false},
        {{"setoption name Book1 File value " + file, "setoption name Book1 value false"}, false},
        {{"setoption name Book2 File value " + file, "setoption name Book2 value false"}, false},
        {{"setoption name Book1 File value " + file, "setoption name Book1 File value <empty>"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.back());
        EngineProcess e;
        for (const std::string& s : c.settings) e.send(s);
        e.send(TRAP_LINE);
        e.send("go depth 4");
        GoResult r = read_until_bestmove(e);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(searched(r.lines), !c.from_book);
        if (c.from_book) {
            EXPECT_EQ(r.bestmove, "f2g1n");
        }
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0);
    }
}

// A book 1 entry that is no legal move (a colliding or damaged record) is
// dropped: the engine searches, and book 2 is not asked after it.
TEST(BookPlay, DamagedBookMoveIsDroppedAndTheSearchRuns) {
    EngineProcess e;
    Testing::TestPosition start(Testing::START_POSITION);
    const Key key = polyglot_key(start.pos);
    const std::string damaged = e.workdir() + "/damaged.bin", good = e.workdir() + "/good.bin";
    Testing::write_file(damaged, Testing::book_bytes({{key, Testing::book_code("e7e8q"), 1, 0}}));
    Testing::write_file(good, Testing::book_bytes({{key, Testing::book_code("a2a3"), 1, 0}}));
    set_book(e, 1, damaged);
    set_book(e, 2, good);
    e.send("position startpos");
    e.send("go depth 3");
    GoResult r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(searched(r.lines));
    EXPECT_TRUE(legal_line(Testing::START_POSITION, r.bestmove)) << r.bestmove;

    // Without book 1, book 2 answers.
    e.send("setoption name Book1 File value <empty>");
    e.send("go depth 3");
    r = read_until_bestmove(e);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(searched(r.lines));
    EXPECT_EQ(r.bestmove, "a2a3");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
}  // namespace Tavrek::Test
