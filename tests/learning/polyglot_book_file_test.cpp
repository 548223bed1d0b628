// Loading book files: the messages of every outcome, what a failed load
// leaves, the real books, the generator's seed and the release at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "learning/book_fixture.h"
#include "learning/polyglot_book.h"
#include "learning/polyglot_key.h"
#include "platform/clock.h"
#include "support/temp_tree.h"
#include "support/test_data.h"

namespace Tavrek::Testing {
namespace {

namespace fs = std::filesystem;

class PolyglotBookFile : public Test::TempTreeFixture {
protected:
    PolyglotBookFile() : TempTreeFixture("polyglot_file_") {}
    BookRngStateGuard rng_state_guard_;
};

TEST_F(PolyglotBookFile, EveryOutcomeOfALoadPrintsItsLine) {
    TestPosition start(START_POSITION);
    const std::string one_entry = book_bytes({{polyglot_key(start.pos), book_code("e2e4"), 1, 0}});
    const struct {
        const char* name;
        void (*make)(const std::string& path, const std::string& entry);
        const char* message;  // followed by the path
        bool enabled;
        bool answers;  // the start position finds its entry
    } cases[] = {
        {"missing.bin", [](const std::string&, const std::string&) {}, "Could not open ", false, false},
        {"folder.bin", [](const std::string& p, const std::string&) { fs::create_directory(p); },
         "Could not open ", false, false},
        {"empty.bin", [](const std::string& p, const std::string&) { write_file(p, ""); },
         "Book loaded: ", true, false},
        // Bytes after the last whole entry are no entry: the rest is a book.
        {"seven.bin", [](const std::string& p, const std::string&) { write_file(p, "1234567"); },
         "Book loaded: ", true, false},
        {"fifteen.bin", [](const std::string& p, const std::string& e) { write_file(p, e.substr(0, 15)); },
         "Book loaded: ", true, false},
        {"trailing.bin", [](const std::string& p, const std::string& e) { write_file(p, e + e + "abc"); },
         "Book loaded: ", true, true},
        // Sparse files: nothing is written to disk, and nothing may be read. A
        // size cut to 32 bits would make the second one a book of one entry.
        {"two-gib.bin",
         [](const std::string& p, const std::string&) {
             write_file(p, "");
             fs::resize_file(p, uint64_t(1) << 31);
         },
         "Book file too large (2 GiB or more): ", false, false},
        {"four-gib.bin",
         [](const std::string& p, const std::string&) {
             write_file(p, "");
             fs::resize_file(p, (uint64_t(1) << 32) + 16);
         },
         "Book file too large (2 GiB or more): ", false, false},
        {"one.bin", [](const std::string& p, const std::string& e) { write_file(p, e); },
         "Book loaded: ", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path(c.name);
        c.make(p, one_entry);
        PolyglotBook book;
        // A good book first: every failure must leave the book answering nothing.
        const std::string good = path("good.bin");
        write_file(good, one_entry);
        load_book(book, good);
        ASSERT_TRUE(book.enabled());

        EXPECT_EQ(load_book(book, p), "info string " + std::string(c.message) + p + "\n");
        EXPECT_EQ(book.enabled(), c.enabled);
        std::string e2e4 = "e2e4";
        EXPECT_EQ(book.probe(start.pos, false), c.answers ? UCI::parse_move(start.pos, e2e4) : MOVE_NONE);
    }
}

TEST_F(PolyglotBookFile, UnreadableFileCannotBeOpened) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads any file";
    const std::string p = path("locked.bin");
    write_file(p, std::string(32, '\0'));
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    PolyglotBook book;
    EXPECT_EQ(load_book(book, p), "info string Could not open " + p + "\n");
    EXPECT_FALSE(book.enabled());
}

TEST_F(PolyglotBookFile, NoFileNameDisablesSilently) {
    const std::string good = path("good.bin");
    write_file(good, std::string(16, '\0'));
    for (const char* name : {"", "<empty>"}) {
        PolyglotBook book;
        load_book(book, good);
        ASSERT_TRUE(book.enabled());
        EXPECT_EQ(load_book(book, name), "") << "'" << name << "'";
        EXPECT_FALSE(book.enabled());
    }
}

TEST_F(PolyglotBookFile, ReloadReplacesTheEntries) {
    TestPosition start(START_POSITION);
    const Key key = polyglot_key(start.pos);
    write_file(path("a.bin"), book_bytes({{key, book_code("e2e4"), 1, 0}}));
    write_file(path("b.bin"),
               book_bytes({{key, book_code("d2d4"), 1, 0}, {key + 1, book_code("a2a3"), 1, 0}}));
    PolyglotBook book;
    load_book(book, path("a.bin"));
    load_book(book, path("b.bin"));
    EXPECT_EQ(book.entry_count(), 2);
    std::string d2d4 = "d2d4";
    EXPECT_EQ(book.probe(start.pos, false), UCI::parse_move(start.pos, d2d4));
}

// Keys, moves and weights are big-endian in the file; one byte in the wrong
// place and the trap's line is lost. The book answers black's moves of the
// trap, which ends in an under-promotion with check.
TEST(PolyglotRealBook, LaskerTrapAnswersAlongItsLine) {
    BookRngStateGuard rng_state_guard;
    const std::string file = Tavrek::Test::repo_data("books/lasker-trap.bin");
    PolyglotBook book;
    ASSERT_EQ(load_book(book, file), "info string Book loaded: " + file + "\n");
    EXPECT_EQ(book.entry_count(), 7);

    const char* line[] = {"d2d4", "d7d5", "c2c4", "e7e5", "d4e5", "d5d4", "e2e3",
                          "f8b4", "c1d2", "d4e3", "d2b4", "e3f2", "e1e2", "f2g1n"};
    TestPosition tp(START_POSITION);
    for (size_t i = 0; i < std::size(line); i += 2) {
        ASSERT_TRUE(tp.play(line[i])) << line[i];
        for (bool best : {true, false}) {
            const Move m = book.probe(tp.pos, best);
            EXPECT_EQ(UCI::format_move(m, false), line[i + 1]) << "after " << line[i];
        }
        ASSERT_TRUE(tp.play(line[i + 1]));
    }
    // White's moves are not in it.
    TestPosition start(START_POSITION);
    EXPECT_EQ(book.probe(start.pos, false), MOVE_NONE);
}

TEST(PolyglotRealBook, PerformanceBookAnswersTheStartPosition) {
    BookRngStateGuard rng_state_guard;
    const std::string file = Tavrek::Test::shared_data("books/performance.bin");
    if (!fs::exists(file)) GTEST_SKIP() << file << " not found";
    PolyglotBook book;
    ASSERT_EQ(load_book(book, file), "info string Book loaded: " + file + "\n");
    EXPECT_EQ(book.entry_count(), int32_t(fs::file_size(file) / 16));

    TestPosition tp(START_POSITION);
    const Move best = book.probe(tp.pos, true);
    ASSERT_NE(best, MOVE_NONE);
    EXPECT_GE(book.key_entry_count(), 2);
    std::set<Move> drawn;
    for (int i = 0; i < 200; ++i) {
        const Move m = book.probe(tp.pos, false);
        ASSERT_TRUE(MoveList(tp.pos).contains(m)) << UCI::format_move(m, false);
        drawn.insert(m);
    }
    EXPECT_GE(drawn.size(), 2u) << "a weighted choice among the start moves";

    // Deeper in: a book line's positions all answer with legal moves.
    for (int ply = 0; ply < 12; ++ply) {
        const Move m = book.probe(tp.pos, true);
        if (m == MOVE_NONE) break;
        ASSERT_TRUE(MoveList(tp.pos).contains(m)) << tp.pos.to_fen();
        std::string text = UCI::format_move(m, false);
        ASSERT_TRUE(tp.play(text));
    }
}

// A real book with seven bytes behind it loads its whole entries and answers
// as the book itself does.
TEST_F(PolyglotBookFile, RealBookWithTrailingBytesAnswersAsTheBook) {
    const std::string file = Tavrek::Test::shared_data("books/performance.bin");
    if (!fs::exists(file)) GTEST_SKIP() << file << " not found";
    const std::string padded = path("padded.bin");
    fs::copy_file(file, padded);
    std::ofstream(padded, std::ios::binary | std::ios::app) << "1234567";

    PolyglotBook book, plain;
    ASSERT_EQ(load_book(book, padded), "info string Book loaded: " + padded + "\n");
    load_book(plain, file);
    EXPECT_EQ(book.entry_count(), int32_t(fs::file_size(file) / 16));
    TestPosition tp(START_POSITION);
    for (const char* move : {"", "e2e4", "e7e5", "g1f3"}) {
        if (*move) ASSERT_TRUE(tp.play(move)) << move;
        EXPECT_EQ(book.probe(tp.pos, true), plain.probe(tp.pos, true)) << "after " << move;
    }
}

TEST(PolyglotGlobals, GeneratorIsSeededFromTheCalendarTime) {
    // Tests that set the state put it back, so it still holds the seed.
    const int64_t now = calendar_seconds();
    EXPECT_LE(int64_t(book_rng_state), now);
    EXPECT_GT(int64_t(book_rng_state), now - 3600);
}

TEST(PolyglotGlobals, ReleaseFreesBothBooks) {
    const std::string file = Tavrek::Test::repo_data("books/lasker-trap.bin");
    load_book(book1, file);
    load_book(book2, file);
    ASSERT_TRUE(book1.enabled() && book2.enabled());
    release_books();
    EXPECT_FALSE(book1.enabled());
    EXPECT_FALSE(book2.enabled());
    EXPECT_EQ(book1.entry_count(), 0);
    EXPECT_EQ(book2.entry_count(), 0);
}

}  // namespace
}  // namespace Tavrek::Testing
