// The experience tools through the executable's argument mode, in a folder
// of their own: what they print, their exit status, and the files they leave,
// loaded back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "e2e/go_support.h"
#include "learning/experience_fixture.h"
#include "platform/locked_file.h"
#include "support/engine_process.h"

namespace Tavrek::Test {
namespace {

constexpr Key KA = 0xA1A1A1A1A1A1A1A1ULL, KB = 0xB2B2B2B2B2B2B2B2ULL, KC = 0xC3C3C3C3C3C3C3C3ULL;

// Whether the process waits for a lock on the file: a blocked flock is listed
// in /proc/locks as "N: -> FLOCK ADVISORY READ|WRITE pid major:minor:inode ...".
bool waits_for_lock(int pid, const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, arrow, kind, mode, access, owner, where;
        if (!(fields >> number >> arrow >> kind >> mode >> access >> owner >> where) || arrow != "->")
            continue;
        if (owner == std::to_string(pid) && where.substr(where.rfind(':') + 1) == std::to_string(st.st_ino))
            return true;
    }
    return false;
}

bool wait_until_waiting_for_lock(int pid, const std::string& file) {
    const auto deadline = std::chrono::steady_clock::now() + HANG_LIMIT;
    while (!waits_for_lock(pid, file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

const std::vector<std::string> RUY_LOPEZ = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6",
                                            "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8"};

class ExperienceToolsEngine : public ExperienceFileTest {
protected:
    struct Run {
        int status;
        std::string out;
    };

    // Runs the engine with the arguments in the test's folder, under a start
    // path in that folder.
    Run run(const std::vector<std::string>& args) const {
        EngineProcess e(args, root());
        return finish(e);
    }

    // What a started run printed to its end, and its exit status.
    static Run finish(EngineProcess& e) {
        std::string out;
        for (const std::string& l : e.read_all()) out += l + "\n";
        return {e.wait_exit(), out};
    }

    // An engine that loads each file answers "isready": no tool holds it
    // waiting.
    void expect_engines_load(std::initializer_list<const char*> names) const {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            EngineProcess engine({}, root());
            engine.send(std::string("setoption name Experience File value ") + name);
            EXPECT_TRUE(engine.wait_ready());
        }
    }

    // What the run printed from `first` on.
    static std::string from(const Run& r, const std::string& first) {
        const size_t at = r.out.find(first);
        return at == std::string::npos ? "(not found: " + first + ")\n" + r.out : r.out.substr(at);
    }

    // The file's records, read by a store of its own, by key and move; a
    // version-1 file is rewritten only with `may_rewrite`.
    std::vector<Record> loaded(const std::string& name, bool may_rewrite = true) const {
        Experience::ExperienceData store;
        testing::internal::CaptureStdout();
        const bool ok = store.load(path(name), true, may_rewrite);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << name;
        std::vector<Record> out;
        store.for_each_chain([&](Key, const Experience::ExperienceEntry* head) {
            for (const Experience::ExperienceEntry* e = head; e; e = e->next) out.push_back(record_of(*e));
        });
        std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
            return std::tie(a.key, a.move) < std::tie(b.key, b.move);
        });
        return out;
    }
};

TEST_F(ExperienceToolsEngine, ConvertBuildsExperienceFromGameRecords) {
    std::string game = std::string("{") + Testing::START_POSITION + ",w";
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i)
        game.append(",").append(RUY_LOPEZ[i]).append(i % 2 ? ":-700:14" : ":700:14");
    write("games.txt", game + "}\r\n{" + Testing::START_POSITION + ",w,e2e4:abc:10}\n");
    // The records are read from the working folder, the experience file is
    // placed beside the program.
    const Run r = run({"convert_compact_pgn", "games.txt", "\"out.exp\"", "500", "-1", "12", "14"});
    EXPECT_EQ(r.status, 0);
    const std::string out = path("out.exp");
    EXPECT_EQ(
        from(r, "Building"),
        "Building experience from PGN: \n\tCompact PGN file: games.txt\n\tExperience file : " + out +
            "\n\tMax ply         : 500\n\tMax value       : -1\n\tDepth range     : 12 - 14\n\n"
            "100.00% -> Games: 2 (errors: 1), WBD: 1/0/0, Moves: 16 (0 with scores, 0 without scores, 16 "
            "ignored). Exp size: 0 B\n");
    EXPECT_EQ(read_bytes("out.exp"), Experience::experience_signature);

    const Run r2 = run({"convert_compact_pgn", "games.txt", "out.exp"});
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(from(r2, "100.00%"),
              "100.00% -> Games: 2 (errors: 1), WBD: 1/0/0, Moves: 16 (16 with scores, 0 without scores, 0 "
              "ignored). Exp size: 384 B\n"
              "Conversion complete\n\nDefragmenting: " +
                  out + "\ninfo string " + out +
                  " -> Total moves: 16. Total positions: 16. Duplicate moves: 0. Fragmentation: 0.00%\n"
                  "info string Saved 16 position(s) and 16 moves to experience file: " +
                  out + "\n");
    std::vector<Record> expected;
    Testing::TestPosition p(Testing::START_POSITION);
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i) {
        std::string text = RUY_LOPEZ[i];
        expected.push_back(
            {p.pos.rule50_adjusted_key(), uint32_t(UCI::parse_move(p.pos, text)), i % 2 ? -700 : 700, 14, 1});
        ASSERT_TRUE(p.play(RUY_LOPEZ[i]));
    }
    std::sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) {
        return std::tie(a.key, a.move) < std::tie(b.key, b.move);
    });
    EXPECT_EQ(loaded("out.exp"), expected);
}

// An engine whose version-1 file could not be upgraded at its load owes the
// file that rewrite while a conversion adds to the file: the conversion
// leaves no record behind version-1 ones, and when the engine's save makes
// the upgrade, what the conversion wrote stays.
TEST_F(ExperienceToolsEngine, AConversionIntoAFileWhoseUpgradeIsOwedLosesNothing) {
    const std::string version1 =
        std::string("Velqo") + record_bytes({KA, 1, 10, 10, 0}) + record_bytes({KB, 2, 20, 12, 0});
    std::string game = std::string("{") + Testing::START_POSITION + ",w";
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i)
        game.append(",").append(RUY_LOPEZ[i]).append(i % 2 ? ":-700:14" : ":700:14");
    write("games.txt", game + "}\n");
    Testing::TestPosition searched(Testing::START_POSITION);
    ASSERT_TRUE(searched.play("a2a3"));  // a position the game does not reach
    const Key learned_key = searched.pos.rule50_adjusted_key();

    for (const bool every_name : {false, true}) {
        SCOPED_TRACE(every_name ? "every name for the new file taken" : "a folder where the new file goes");
        for (const char* name : {"Varkon.exp", "Varkon.exp.bak"}) std::filesystem::remove_all(path(name));
        unblock_rewrites("Varkon.exp");
        write_bytes("Varkon.exp", version1);
        if (every_name)
            block_rewrites("Varkon.exp");
        else
            std::filesystem::create_directory(path("Varkon.exp.tmp"));

        EngineProcess e({}, root());
        ASSERT_TRUE(e.wait_ready());
        EXPECT_EQ(run({"convert_compact_pgn", "games.txt", "Varkon.exp"}).status, 0);
        const std::string converted = read_bytes("Varkon.exp");
        EXPECT_TRUE(converted == version1 || converted.substr(0, 26) == Experience::experience_signature)
            << "no record behind version-1 records";
        const std::vector<Record> kept = loaded("Varkon.exp", false);
        unblock_rewrites("Varkon.exp");

        e.send("position startpos moves a2a3");
        e.send("go depth 6");
        ASSERT_TRUE(read_until_bestmove(e).ok);
        e.send("quit");
        e.read_all();
        EXPECT_EQ(e.wait_exit(), 0);

        ASSERT_EQ(read_bytes("Varkon.exp").substr(0, 26), Experience::experience_signature);
        std::vector<Record> others, learned;
        for (const Record& r : loaded("Varkon.exp")) (r.key == learned_key ? learned : others).push_back(r);
        EXPECT_EQ(others, kept);
        EXPECT_EQ(learned.size(), 1u);
        for (const Key k : {KA, KB})
            EXPECT_TRUE(
                std::any_of(others.begin(), others.end(), [&](const Record& r) { return r.key == k; }));
    }
}

TEST_F(ExperienceToolsEngine, DefragRewritesTheEnginesOwnFile) {
    // The engine loads its default file at start-up; the tool waits for that.
    const std::string original = v2_file({{KA, 1, 10, 10, 1}, {KA, 1, 20, 10, 1}, {KB, 2, 5, 3, 1}});
    write_bytes("Varkon.exp", original);
    const Run r = run({"defrag", "Varkon.exp"});
    EXPECT_EQ(r.status, 0);
    const std::string p = path("Varkon.exp");
    EXPECT_NE(r.out.find("info string Varkon.exp -> Total moves: 3."), std::string::npos) << r.out;
    EXPECT_EQ(from(r, "\nDefragmenting"),
              "\nDefragmenting experience file: " + p + "\ninfo string " + p +
                  " -> Total moves: 3. Total positions: 2. Duplicate moves: 1. Fragmentation: 33.33%\n"
                  "info string Saved 2 position(s) and 1 moves to experience file: " +
                  p + "\n");
    EXPECT_EQ(loaded("Varkon.exp"), (std::vector<Record>{{KA, 1, 15, 10, 2}}));
    EXPECT_EQ(read_bytes("Varkon.exp.bak"), original);
}

TEST_F(ExperienceToolsEngine, MergeJoinsFilesAndSkipsOnesItHasRead) {
    write_bytes("t.exp", v2_file({{KA, 1, 10, 10, 1}}));
    write_bytes("a.exp", v2_file({{KA, 1, 30, 12, 1}, {KB, 2, 5, 9, 1}}));
    const Run r = run({"merge", "t.exp", "a.exp", "'a.exp'", path("t.exp")});
    EXPECT_EQ(r.status, 0);
    const std::string t = path("t.exp"), a = path("a.exp");
    EXPECT_EQ(from(r, "\nMerging"),
              "\nMerging experience files: \n\t" + t + "\n\t" + a + "\n\t" + a + "\n\t" + t +
                  "\nTarget file: " + t + "\n\ninfo string " + t +
                  " -> Total moves: 1. Total positions: 1. Duplicate moves: 0. Fragmentation: 0.00%\n"
                  "info string " +
                  a +
                  " -> Total new moves: 2. Total new positions: 1. Duplicate moves: 1\n"
                  "info string Skipped [" +
                  a + "]: it is the same file as [" + a +
                  "]\n"
                  "info string Skipped [" +
                  t + "]: it is the same file as [" + t +
                  "]\n"
                  "info string Saved 2 position(s) and 2 moves to experience file: " +
                  t + "\n");
    EXPECT_EQ(loaded("t.exp"), (std::vector<Record>{{KA, 1, 30, 12, 2}, {KB, 2, 5, 9, 1}}));
}

TEST_F(ExperienceToolsEngine, WrongArgumentsPrintTheUsageAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string first;
        std::string lines;
    };
    const Case cases[] = {
        {{"defrag", "a.exp", "b.exp"},
         "info string Error",
         "info string Error : Incorrect defrag command\ninfo string Syntax: defrag [filename]\n"},
        {{"merge", "a.exp"},
         "info string Error",
         "info string Error : Incorrect merge command\n"
         "info string Syntax: merge <filename> <filename1> [filename2] ... [filenameX]\n"
         "info string The first <filename> is also the target experience file which will contain all the "
         "merged "
         "data\n"
         "info string The files <filename1> ... <filenameX> are the other experience files to be merged\n"},
        {{"convert_compact_pgn", "a.txt"}, "Expecting", "Expecting at least 2 arguments, received: 1\n"},
        // Without an operand the words are unknown.
        {{"defrag"}, "Unknown", "Unknown command: 'defrag '. Type help for more information.\n"},
        {{"merge"}, "Unknown", "Unknown command: 'merge '. Type help for more information.\n"},
        {{"convert_compact_pgn"},
         "Unknown",
         "Unknown command: 'convert_compact_pgn '. Type help for more information.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        const Run r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(from(r, c.first), c.lines);
    }
    EXPECT_TRUE(std::filesystem::is_empty(root())) << "no file written";
}

// An engine that learns into the target while a merge reads a large file:
// its append waits for the merge's rewrite and is in the merged file.
TEST_F(ExperienceToolsEngine, AnAppendDuringAMergeIsKept) {
    write_bytes("t.exp", v2_file({{KA, 1, 10, 10, 1}}));
    write_bytes("big.exp", v2_file(distinct_records(2000000)));
    EngineProcess e({"merge", "t.exp", "big.exp"}, root());
    ASSERT_TRUE(e.wait_for("info string " + path("t.exp") + " -> Total moves: 1."));

    testing::internal::CaptureStdout();
    Experience::ExperienceData learner;
    learner.add_learned(make_entry({KB, 2, 20, 10, 1}),
                        Experience::ExperienceData::Source::PrincipalVariation);
    EXPECT_TRUE(learner.save(path("t.exp"), false, true));
    testing::internal::GetCapturedStdout();

    e.read_all();
    EXPECT_EQ(e.wait_exit(), 0);
    const std::vector<Record> merged = loaded("t.exp");
    EXPECT_EQ(merged.size(), 2000002u);
    EXPECT_NE(std::find(merged.begin(), merged.end(), Record{KB, 2, 20, 10, 1}), merged.end());
}

// Two merges of the same two files in crossed order, started so that each is
// sure to reach the other's target while that one is taken: the test holds a
// lock on a third file that the first merge reads before the second's target,
// waits until the first waits for that file and the second has loaded its
// target, and only then lets the first go on. Engines that load either file
// meanwhile answer; both merges end, and each target holds every record of
// both files.
TEST_F(ExperienceToolsEngine, CrossedMergesBothEndWithEveryRecord) {
    const std::vector<Record> a{{KA, 1, 10, 10, 1}, {KA, 2, 11, 12, 1}}, b{{KB, 3, 20, 9, 1}},
        c{{KC, 4, 30, 8, 1}};
    write_bytes("a.exp", v2_file(a));
    write_bytes("b.exp", v2_file(b));
    write_bytes("c.exp", v2_file(c));

    LockedFile gate;
    ASSERT_TRUE(gate.open(path("c.exp"), LockedFile::Access::Write));
    EngineProcess first({"merge", "a.exp", "c.exp", "b.exp"}, root());
    ASSERT_TRUE(wait_until_waiting_for_lock(first.pid(), path("c.exp")));
    EngineProcess second({"merge", "b.exp", "a.exp"}, root());
    ASSERT_TRUE(second.wait_for("info string " + path("b.exp") + " -> Total moves: 1."));
    gate.close();

    expect_engines_load({"a.exp", "b.exp"});
    const auto key_moves = [](std::vector<Record> records) {
        std::vector<std::pair<Key, uint32_t>> out;
        for (const Record& r : records) out.emplace_back(r.key, r.move);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    std::vector<Record> both = a;
    both.insert(both.end(), b.begin(), b.end());
    for (auto [merge, target, extra] :
         {std::tuple{&first, "a.exp", c}, std::tuple{&second, "b.exp", std::vector<Record>{}}}) {
        SCOPED_TRACE(target);
        const Run r = finish(*merge);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("info string Saved "), std::string::npos) << r.out;
        std::vector<Record> expected = both;
        expected.insert(expected.end(), extra.begin(), extra.end());
        EXPECT_EQ(key_moves(loaded(target)), key_moves(expected));
    }
}

// A merge reads the other files before it holds its target: one of them that
// has become the target by then (renamed over it) is not taken in twice.
TEST_F(ExperienceToolsEngine, AMergeSkipsAFileThatBecameItsTargetWhileItRead) {
    write_bytes("t.exp", v2_file({{KA, 1, 10, 10, 1}}));
    write_bytes("a.exp", v2_file({{KB, 2, 20, 12, 1}}));
    write_bytes("c.exp", v2_file({{KC, 3, 30, 8, 1}}));
    LockedFile gate;
    ASSERT_TRUE(gate.open(path("c.exp"), LockedFile::Access::Write));
    EngineProcess merge({"merge", "t.exp", "a.exp", "c.exp"}, root());
    ASSERT_TRUE(wait_until_waiting_for_lock(merge.pid(), path("c.exp")));
    std::filesystem::rename(path("a.exp"), path("t.exp"));
    gate.close();

    const Run r = finish(merge);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("info string Skipped [" + path("a.exp") + "]: it is the same file as [" +
                         path("t.exp") + "]\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(loaded("t.exp"), (std::vector<Record>{{KB, 2, 20, 12, 1}, {KC, 3, 30, 8, 1}}));
}

// Two conversions in crossed order, each reading as its game record file the
// other's experience file: the test holds shared locks that keep the first
// at its output until the second has its input open and waits for its output
// too, then lets both go on. Both end, and the files keep what they held.
TEST_F(ExperienceToolsEngine, CrossedConversionsBothEnd) {
    struct Case {
        const char* what;
        std::string x, y;  // the files before
        std::string x_after, y_after;
    };
    const std::string sig(Experience::experience_signature);
    const Case cases[] = {
        {"empty files", "", "", sig, sig},
        {"experience files", v2_file({{KA, 1, 10, 10, 1}}), v2_file({{KB, 2, 20, 12, 1}}),
         v2_file({{KA, 1, 10, 10, 1}}), v2_file({{KB, 2, 20, 12, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("x.exp", c.x);
        write_bytes("y.exp", c.y);
        LockedFile y_read, x_read;
        ASSERT_TRUE(y_read.open(path("y.exp"), LockedFile::Access::Read));
        EngineProcess first({"convert_compact_pgn", "x.exp", "y.exp"}, root());
        ASSERT_TRUE(wait_until_waiting_for_lock(first.pid(), path("y.exp")));
        ASSERT_TRUE(x_read.open(path("x.exp"), LockedFile::Access::Read));
        EngineProcess second({"convert_compact_pgn", "y.exp", "x.exp"}, root());
        ASSERT_TRUE(wait_until_waiting_for_lock(second.pid(), path("x.exp")));
        x_read.close();
        y_read.close();

        expect_engines_load({"x.exp", "y.exp"});
        for (EngineProcess* conversion : {&first, &second}) {
            const Run r = finish(*conversion);
            EXPECT_EQ(r.status, 0);
            EXPECT_NE(r.out.find("100.00% -> Games: 0 (errors: 0)"), std::string::npos) << r.out;
        }
        EXPECT_EQ(read_bytes("x.exp"), c.x_after);
        EXPECT_EQ(read_bytes("y.exp"), c.y_after);
    }
}

// The engine's file is a link to a shared file: defragmenting keeps the link,
// and what the next session learns reaches the shared file.
TEST_F(ExperienceToolsEngine, DefragThroughALinkKeepsTheFileShared) {
    const std::string original = v2_file({{KA, 1, 10, 10, 1}, {KA, 1, 20, 10, 1}});
    write_bytes("shared/main.exp", original);
    std::filesystem::create_symlink("shared/main.exp", path("Varkon.exp"));
    EXPECT_EQ(run({"defrag", "Varkon.exp"}).status, 0);
    ASSERT_TRUE(std::filesystem::is_symlink(path("Varkon.exp")));
    EXPECT_EQ(loaded("shared/main.exp"), (std::vector<Record>{{KA, 1, 15, 10, 2}}));
    EXPECT_EQ(read_bytes("shared/main.exp.bak"), original);
    EXPECT_FALSE(std::filesystem::is_symlink(path("Varkon.exp.bak")) || exists("Varkon.exp.bak"));

    {
        EngineProcess e({}, root());
        e.send("position startpos");
        e.send("go depth 5");
        ASSERT_TRUE(e.wait_for("bestmove"));
        e.send("quit");
        e.read_all();
        EXPECT_EQ(e.wait_exit(), 0);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(path("Varkon.exp")));
    const Key start = Testing::TestPosition(Testing::START_POSITION).pos.rule50_adjusted_key();
    const std::vector<Record> records = loaded("shared/main.exp");
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [&](const Record& r) { return r.key == start; }),
              1);
}

}  // namespace
}  // namespace Tavrek::Test
