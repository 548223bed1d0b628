// The experience tools on fixture files: what defragmenting and merging leave
// in the file, the files a merge must not read twice or overwrite, and the
// hold on a file from its load to its rewrite.
#include "learning/experience_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "board/board_test_env.h"
#include "board/move_text.h"
#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;
using Experience::HeldFile;

// The keys rise from K1 to K4, so a hand-written list of expected records that names them in that
// order, with moves rising inside a key, already stands in the order sorted() gives. Keep that
// order when you add a key or a record.
constexpr Key K1 = 0x1111111111111111ULL, K2 = 0x2222222222222222ULL, K3 = 0x3333333333333333ULL,
              K4 = 0x4444444444444444ULL;

// Puts records in order of key, then move, so that a comparison does not depend on the order in
// which a rewrite lays them out. Records equal in both keep no fixed order, which matters for a
// file that still holds duplicates: there, compare the size and not the contents.
std::vector<Record> sorted(std::vector<Record> v) {
    std::sort(v.begin(), v.end(), [](const Record& a, const Record& b) {
        return std::tie(a.key, a.move) < std::tie(b.key, b.move);
    });
    return v;
}

const std::string START = Testing::START_POSITION;
// Sixteen half-moves from the start position: an even index is a move of White, an odd one a move
// of Black. The counts the tests expect, such as 16 moves a game or 384 bytes of records, follow
// from this length.
const std::vector<std::string> RUY_LOPEZ = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6",
                                            "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8"};

// A record "{START,result,...}" of the 16 moves above, the score of move i
// (0 for the first) and its depth given for each move.
std::string ruy_game(const std::string& result, int (*score)(size_t), int (*depth)(size_t)) {
    std::string line = "{" + START + "," + result;
    // With "w", white_better and depth_10 the line goes on as ",e2e4:700:10,e7e5:-700:10" and so
    // on: each move carries its own score and depth after colons.
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i)
        line += "," + RUY_LOPEZ[i] + ":" + std::to_string(score(i)) + ":" + std::to_string(depth(i));
    return line + "}";
}
// The score is seen from the side that moves, so 700 at White's moves and -700 at Black's both say
// that White stands better. That agrees with the result "w" and contradicts "b".
int white_better(size_t i) { return i % 2 == 0 ? 700 : -700; }
int even(size_t) { return 0; }
int depth_10(size_t) { return 10; }
// Made to be set against depth_10: the first 8 moves are deeper than 10 and win a merge, the last
// 8 are shallower and lose it.
int deep_then_shallow(size_t i) { return i < 8 ? 12 : 8; }

// The keys and moves of the 16 positions of the game, each with a value and
// depth from `pick`.
std::vector<Record> ruy_records(Record (*pick)(size_t, Key, uint32_t)) {
    std::vector<Record> out;
    Testing::TestPosition p(START);
    for (size_t i = 0; i < RUY_LOPEZ.size(); ++i) {
        std::string text = RUY_LOPEZ[i];
        // The key is taken before the move is played, because a record pairs a position with the
        // move chosen in it. Playing first would pair each move with the position it leads to.
        out.push_back(pick(i, p.pos.rule50_adjusted_key(), uint32_t(UCI::parse_move(p.pos, text))));
        // Moves the board on to the position of the next record. A move that cannot be played
        // fails the test here instead of showing up later as a puzzling difference in keys.
        EXPECT_TRUE(p.play(RUY_LOPEZ[i]));
    }
    return out;
}

// Handed to the conversion as its formatter for sizes, so the progress lines show plain byte
// counts that the tests can spell out exactly.
std::string bytes_text(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

// Wraps each tool so that a test names files relative to the fixture's folder and gets back what
// the tool printed. The tools report refusals and failures as printed lines, so most tests check
// both that text and the bytes left on disk.
class ExperienceTools : public ExperienceFileTest {
protected:
    // The full save of an engine that loaded the file and learned one more
    // result; returns what the load and the save printed.
    std::string learn_and_save_fully(const std::string& name, const Record& learned) const {
        // The load has to come first: the full save rewrites the file from what the store holds,
        // so the old records survive only by having been loaded.
        ExperienceData store;
        std::string out = load(store, name);
        store.add_learned(make_entry(learned), ExperienceData::Source::PrincipalVariation);
        return out + save(store, name, true);
    }

    // Reads a version-2 file as 26 bytes of signature followed by records of 24 bytes, and checks
    // both before decoding. The checks are EXPECT because a gtest ASSERT returns without a value
    // and cannot stand in a function that returns one. The result comes sorted.
    std::vector<Record> records_of(const std::string& name) const {
        const std::string bytes = read_bytes(name);
        EXPECT_EQ(bytes.substr(0, 26), Experience::experience_signature);
        EXPECT_EQ((bytes.size() - 26) % 24, 0u);
        return sorted(v2_records(bytes));
    }

    // Runs the callable with standard output captured and returns the text. GoogleTest allows one
    // capture of standard output at a time, so the callable must not start another, for instance
    // by calling output_of again.
    template <typename Run>
    std::string output_of(Run run) const {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    std::string defrag(const std::string& name) const {
        return output_of([&] { Experience::defragment_file(path(name)); });
    }

    std::string convert(const std::string& input, const std::string& output,
                        const Experience::CompactPgnSettings& settings = {}) const {
        // The conversion plays the moves on a board, which needs its tables. They are set up
        // before the capture starts, so the returned text begins with the conversion's own output.
        Testing::init_board_tables();
        return output_of(
            [&] { Experience::convert_compact_pgn(path(input), path(output), settings, bytes_text); });
    }

    // The block a conversion prints before it does anything else, even when it then refuses its
    // files. The numbers are those of default settings, so a test that passes its own settings to
    // convert() cannot use this text.
    std::string heading(const std::string& input, const std::string& output) const {
        return "\nBuilding experience from PGN: \n\tCompact PGN file: " + path(input) +
               "\n\tExperience file : " + path(output) +
               "\n\tMax ply         : 1000\n\tMax value       : 32000\n\tDepth range     : 4 - 246\n\n";
    }

    // The first name is the target, which is read and then rewritten; the names after it are
    // sources. The order of the list therefore matters.
    std::string merge(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(path(n));
        return output_of([&] { Experience::merge_files(paths); });
    }
};

// Nine records go in and five come out. Two are folded into an earlier record of the same key and
// move, which gives 2 / 9 = 22.22% fragmentation, and two are dropped for depths of 3 and 2. K3
// loses its only record yet still counts among the 3 positions in the saved line.
TEST_F(ExperienceTools, DefragKeepsOneRecordPerMoveOfDepthAboveThreeWithScaledCounts) {
    const std::string original = v2_file({
        {K1, 1, 10, 10, 1},
        {K2, 4, 9, 20, 300},
        {K1, 2, 5, 8, 1},
        {K1, 1, 30, 12, 2},  // deeper: its value and depth win
        {K2, 3, 7, 3, 1},    // too shallow to be written
        {K1, 2, -8, 8, 1},   // as deep: the values are averaged
        {K2, 5, 11, 20, 4},
        {K3, 7, 1, 2, 1},  // a position with nothing worth writing
        {K2, 6, 12, 4, 2},
    });
    write_bytes("d.exp", original);
    const std::string p = path("d.exp");
    EXPECT_EQ(defrag("d.exp"),
              "\nDefragmenting experience file: " + p + "\ninfo string " + p +
                  " -> Total moves: 9. Total positions: 3. Duplicate moves: 2. Fragmentation: 22.22%\n"
                  "info string Saved 3 position(s) and 5 moves to experience file: " +
                  p + "\n");
    // The largest count of K2, 300, scales its chain down by 3.
    EXPECT_EQ(records_of("d.exp"), (std::vector<Record>{
                                       {K1, 1, 30, 12, 3},
                                       {K1, 2, -1, 8, 2},
                                       {K2, 4, 9, 20, 100},
                                       {K2, 5, 11, 20, 1},
                                       {K2, 6, 12, 4, 1},
                                   }));
    // The backup has to be the file byte for byte as it was before the rewrite, with its
    // duplicates and its shallow records.
    EXPECT_EQ(read_bytes("d.exp.bak"), original);
}

// A file that is absent must not be created, and one that is present but refused must keep its
// bytes and gain no backup, since a backup would mean that a rewrite had begun.
TEST_F(ExperienceTools, DefragWritesNothingForAFileThatDoesNotLoad) {
    const std::string p = path("none.exp");
    EXPECT_EQ(defrag("none.exp"), "\nDefragmenting experience file: " + p +
                                      "\ninfo string Could not open experience file: " + p + "\n");
    EXPECT_FALSE(exists("none.exp"));

    // One byte too many after a good signature and a whole record: the size no longer fits 26 plus
    // a multiple of 24, and that alone gets the file refused.
    const std::string broken = v2_file({{K1, 1, 10, 10, 1}}) + "x";
    write_bytes("broken.exp", broken);
    EXPECT_NE(defrag("broken.exp").find("is not a valid experience file"), std::string::npos);
    EXPECT_EQ(read_bytes("broken.exp"), broken);
    EXPECT_FALSE(exists("broken.exp.bak"));
}

// Sources of both versions are merged into a version-2 target. The sources must keep their bytes,
// version 1 included, though loading such a file by itself would upgrade it on disk.
TEST_F(ExperienceTools, MergeWritesTheUnionToTheTargetAndOnlyReadsTheOthers) {
    write_bytes("t.exp", v2_file({{K1, 1, 10, 10, 1}, {K2, 2, 20, 15, 5}}));
    const std::string a = v2_file({{K1, 1, 40, 14, 2}, {K1, 3, -5, 9, 1}, {K3, 4, 0, 6, 1}});
    write_bytes("a.exp", a);
    // Version 1: loaded with count 1, and left as it is.
    const std::string b = std::string("Velqo") + record_bytes({K2, 2, 30, 15, 0}) +
                          record_bytes({K3, 4, 8, 5, 0}) + record_bytes({K4, 5, 1, 2, 0});
    write_bytes("b.exp", b);

    const std::string t = path("t.exp"), pa = path("a.exp"), pb = path("b.exp");
    EXPECT_EQ(merge({"t.exp", "a.exp", "b.exp"}),
              "\nMerging experience files: \n\t" + t + "\n\t" + pa + "\n\t" + pb + "\nTarget file: " + t +
                  "\n\n"
                  "info string " +
                  t +
                  " -> Total moves: 2. Total positions: 2. Duplicate moves: 0. Fragmentation: 0.00%\n"
                  "info string " +
                  pa +
                  " -> Total new moves: 3. Total new positions: 1. Duplicate moves: 1\n"
                  "info string Importing experience version (1) from file [" +
                  pb +
                  "]\n"
                  "info string " +
                  pb +
                  " -> Total new moves: 3. Total new positions: 1. Duplicate moves: 2\n"
                  "info string Saved 4 position(s) and 4 moves to experience file: " +
                  t + "\n");
    // K1 move 1 takes the deeper 40 at depth 14, with count 1 + 2 = 3. K2 has two records of depth
    // 15, so the value is (20 + 30) / 2 = 25 and the count 5 + 1 = 6. K3 keeps value 0 of depth 6
    // over 8 of depth 5. K4, at depth 2, is not written but is the fourth position in the saved
    // line.
    EXPECT_EQ(records_of("t.exp"), (std::vector<Record>{
                                       {K1, 1, 40, 14, 3},
                                       {K1, 3, -5, 9, 1},
                                       {K2, 2, 25, 15, 6},
                                       {K3, 4, 0, 6, 2},
                                   }));
    EXPECT_EQ(read_bytes("a.exp"), a);
    EXPECT_EQ(read_bytes("b.exp"), b);
    EXPECT_FALSE(exists("a.exp.bak"));
    EXPECT_FALSE(exists("b.exp.bak"));
}

// Reading a file twice would add its counts twice, so the merge has to recognise a file by what it
// is and not by its spelling. The names here reach two files through a detour in the path, a
// symbolic link, a hard link and a plain repeat.
TEST_F(ExperienceTools, MergeReadsEveryFileOnceWhateverItsName) {
    write_bytes("t.exp", v2_file({{K1, 1, 10, 10, 4}}));
    write_bytes("a.exp", v2_file({{K1, 1, 10, 10, 2}, {K2, 2, 20, 10, 1}}));
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_symlink(path("a.exp"), path("sub/link.exp"));
    // A hard link is a second name of equal standing, with no link to resolve, so comparing
    // resolved paths would not reveal it.
    std::filesystem::create_hard_link(path("t.exp"), path("sub/hard.exp"));
    const std::string out =
        merge({"t.exp", "a.exp", "sub/../a.exp", "sub/link.exp", "sub/hard.exp", "t.exp"});
    for (const auto& [name, same] : {std::pair{"sub/../a.exp", "a.exp"}, std::pair{"sub/link.exp", "a.exp"},
                                     std::pair{"sub/hard.exp", "t.exp"}, std::pair{"t.exp", "t.exp"}}) {
        const std::string line =
            "info string Skipped [" + path(name) + "]: it is the same file as [" + path(same) + "]\n";
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    // The count 6 is 4 from the target plus 2 from a.exp. A second read of a.exp would make it 8,
    // a second read of the target 10.
    EXPECT_EQ(records_of("t.exp"), (std::vector<Record>{{K1, 1, 10, 10, 6}, {K2, 2, 20, 10, 1}}));
}

// A target that is present but unreadable stops the merge before a source is read. Going on would
// replace the target with the sources' records alone and lose what it held.
TEST_F(ExperienceTools, MergeLeavesATargetThatDoesNotLoadAsItIs) {
    write_bytes("a.exp", v2_file({{K1, 1, 10, 10, 1}}));
    // The first content has no signature at all. The second has a good one but is cut at 40 bytes,
    // which leaves 14 of the 24 bytes of its record.
    for (const std::string& bytes : {std::string(100, 'x'), v2_file({{K2, 2, 20, 10, 1}}).substr(0, 40)}) {
        write_bytes("t.exp", bytes);
        const std::string out = merge({"t.exp", "a.exp"});
        EXPECT_NE(out.find("info string The file [" + path("t.exp") +
                           "] is not a valid experience file\n"
                           "info string Merge stopped: the target file [" +
                           path("t.exp") + "] did not load and is left as it is\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find(path("a.exp") + " -> "), std::string::npos) << "no other file is read";
        EXPECT_EQ(read_bytes("t.exp"), bytes);
        EXPECT_FALSE(exists("t.exp.bak"));
    }
    // An empty target holds nothing to lose.
    write_bytes("t.exp", "");
    merge({"t.exp", "a.exp"});
    EXPECT_EQ(records_of("t.exp"), (std::vector<Record>{{K1, 1, 10, 10, 1}}));
}

// A target that does not exist is no error, unlike one that does not load: the merge prints that
// it could not open it and goes on. When the sources bring no records either, no file may appear,
// not even an empty one.
TEST_F(ExperienceTools, MergeIntoANewTargetCreatesItOnlyWhenThereIsSomethingToWrite) {
    write_bytes("a.exp", v2_file({{K1, 1, 10, 10, 1}}));
    const std::string out = merge({"t.exp", "a.exp"});
    EXPECT_NE(out.find("info string Could not open experience file: " + path("t.exp") + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(records_of("t.exp"), (std::vector<Record>{{K1, 1, 10, 10, 1}}));

    merge({"new.exp", "missing.exp"});
    EXPECT_FALSE(exists("new.exp"));
}

TEST_F(ExperienceTools, ConversionWritesTheKeptGamesThenDefragments) {
    // Four records in braces follow a line that is no record and is not counted. The second game
    // is won by Black though its scores favour White; its 16 moves are counted but not written.
    // The third holds a pawn move that is not legal and is the one error. Line ends vary on
    // purpose: "\r\n" once, and none after the last game.
    write("games.txt", "[Event \"not a game record\"]\n" + ruy_game("w", white_better, depth_10) + "\n" +
                           ruy_game("b", white_better, depth_10) + "\r\n{" + START + ",w,e2e5:10:10}\n" +
                           ruy_game("d", even, deep_then_shallow));
    const std::string out = path("out.exp");
    // Moves are 3 x 16 = 48, since the game with the error adds none. Two games are written, so
    // the size is 2 x 16 x 24 = 768 bytes, and the result counts show one win for White and one
    // draw. The defragmenting then halves 32 records to 16.
    EXPECT_EQ(
        convert("games.txt", "out.exp"),
        heading("games.txt", "out.exp") +
            "100.00% -> Games: 4 (errors: 1), WBD: 1/0/1, Moves: 48 (48 with scores, 0 without scores, 0 "
            "ignored). Exp size: 768 bytes\n"
            "Conversion complete\n\nDefragmenting: " +
            out + "\ninfo string " + out +
            " -> Total moves: 32. Total positions: 16. Duplicate moves: 16. Fragmentation: 50.00%\n"
            "info string Saved 16 position(s) and 16 moves to experience file: " +
            out + "\n");
    // The deeper record of each move wins: the drawn game's for the first 8.
    EXPECT_EQ(records_of("out.exp"), sorted(ruy_records([](size_t i, Key k, uint32_t m) {
                  return i < 8 ? Record{k, m, 0, 12, 2} : Record{k, m, white_better(i), 10, 2};
              })));
    EXPECT_EQ(sorted(v2_records(read_bytes("out.exp.bak"))).size(), 32u) << "the appended records, kept";
}

// Records already in the output take part in the defragmenting that ends a conversion, under the
// same rule as the new ones. The file starts with the game's first move at depth 20 and with K1, a
// key the game does not touch.
TEST_F(ExperienceTools, ConversionAppendsToAnExistingFileAndMergesWithIt) {
    const std::vector<Record> first = ruy_records([](size_t, Key k, uint32_t m) {
        return Record{k, m, 5, 20, 3};
    });
    write_bytes("out.exp", v2_file({first[0], {K1, 1, 7, 9, 1}}));
    write("games.txt", ruy_game("w", white_better, depth_10) + "\n");
    convert("games.txt", "out.exp");
    // The first move keeps value 5 of depth 20 against 700 of depth 10, and its count grows from 3
    // to 4. The other 15 moves come from the game alone, with count 1.
    std::vector<Record> expected = ruy_records([](size_t i, Key k, uint32_t m) {
        return i == 0 ? Record{k, m, 5, 20, 4} : Record{k, m, white_better(i), 10, 1};
    });
    expected.push_back({K1, 1, 7, 9, 1});
    EXPECT_EQ(records_of("out.exp"), sorted(expected));
}

// With no move to write, the output is a bare signature, and the run ends after its progress line,
// with neither a completion line nor a defragmenting step. The second input has one game without
// moves, which counts as a game but not as a draw.
TEST_F(ExperienceTools, ConversionOfNothingLeavesAnEmptyExperienceFile) {
    write("games.txt", "");
    write("notes.txt", "no game here\n{" + START + ",d}\n");
    const std::string nothing =
        "100.00% -> Games: 0 (errors: 0), WBD: 0/0/0, Moves: 0 (0 with scores, 0 without scores, 0 ignored). "
        "Exp "
        "size: 0 bytes\n";
    EXPECT_EQ(convert("games.txt", "out.exp"), heading("games.txt", "out.exp") + nothing);
    EXPECT_EQ(read_bytes("out.exp"), Experience::experience_signature);
    std::string one_game = nothing;
    // The text to replace, "Games: 0", is 8 characters long; the rest of the progress line is the
    // same for both inputs.
    one_game.replace(one_game.find("Games: 0"), 8, "Games: 1");
    // The output now exists and holds just a signature. The conversion must accept it as an
    // experience file and must not write a second signature behind the first.
    EXPECT_EQ(convert("notes.txt", "out.exp"), heading("notes.txt", "out.exp") + one_game);
    EXPECT_EQ(read_bytes("out.exp"), Experience::experience_signature);
    EXPECT_FALSE(exists("out.exp.bak"));
}

// Each refusal comes after the heading and ends the run with a single line. No refusal may cost
// data: the input and the foreign file keep their bytes, and an input that cannot be opened leaves
// no output behind.
TEST_F(ExperienceTools, ConversionRefusesOutputsItMustNotWrite) {
    const std::string games = ruy_game("w", white_better, depth_10) + "\n";
    write("games.txt", games);
    // The same file under a second name, with the extension of an experience file. Comparing names
    // would let the conversion write into its own input.
    std::filesystem::create_hard_link(path("games.txt"), path("games.exp"));
    write("text.exp", "some notes\n");
    struct Case {
        const char* input;
        const char* output;
        std::string line;
    };
    const Case cases[] = {
        {"missing.txt", "out.exp", "Could not open <" + path("missing.txt") + "> for reading"},
        {"games.txt", "games.txt",
         "Could not open <" + path("games.txt") + "> for writing: it is the compact PGN file itself"},
        {"games.txt", "games.exp",
         "Could not open <" + path("games.exp") + "> for writing: it is the compact PGN file itself"},
        {"games.txt", "text.exp",
         "Could not open <" + path("text.exp") + "> for writing: it is not an experience file"},
        {"games.txt", "no/such/folder.exp",
         "Could not open <" + path("no/such/folder.exp") + "> for writing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(convert(c.input, c.output), heading(c.input, c.output) + c.line + "\n");
    }
    EXPECT_FALSE(exists("out.exp"));
    EXPECT_EQ(read_bytes("games.txt"), games);
    EXPECT_EQ(read_bytes("text.exp"), "some notes\n");
}

// The buffer limit is 16 x 1,048,576 = 16,777,216 bytes and a game gives 16 x 24 = 384. After
// 43,690 games there are 16,776,960 bytes, still below it; the next game brings 16,777,344, the
// size in the first progress line. Two more games add 768 bytes.
TEST_F(ExperienceTools, ConversionFlushesEvery16MiBWithAProgressLine) {
    // 43,691 games of 16 records fill the buffer; two more games follow.
    const std::string game = ruy_game("w", white_better, depth_10) + "\n";
    std::string text;
    for (int i = 0; i < 43693; ++i) text += game;
    write("games.txt", text);
    const std::string out = convert("games.txt", "out.exp");
    char share[16];
    // The share is the part of the input read when the buffer is written out. Here it is 99.9954,
    // which rounds to "100.00", so both progress lines start alike and differ in their counts.
    std::snprintf(share, sizeof share, "%6.2f", 43691.0 * double(game.size()) * 100.0 / double(text.size()));
    const std::string flushed =
        std::string(share) +
        "% -> Games: 43691 (errors: 0), WBD: 43691/0/0, Moves: 699056 (699056 with scores, 0 "
        "without scores, 0 ignored). Exp size: 16777344 bytes\n"
        "100.00% -> Games: 43693 (errors: 0), WBD: 43693/0/0, Moves: 699088 (699088 with "
        "scores, 0 without scores, 0 ignored). Exp size: 16778112 bytes\n";
    EXPECT_NE(out.find(heading("games.txt", "out.exp") + flushed + "Conversion complete\n"),
              std::string::npos)
        << out;
    // The games are all the same, so 699,088 appended records fold into the 16 moves of one game.
    // The backup, taken before that, still has each of them.
    EXPECT_EQ(records_of("out.exp").size(), 16u);
    EXPECT_EQ(read_bytes("out.exp.bak").size(), 26u + 699088u * 24);
}

// "link.exp" names, through a second link in another folder, the shared
// file: every full rewrite replaces the shared file in its own folder, and the
// links stay as they were.
TEST_F(ExperienceTools, RewritesThroughALinkReplaceTheFileItNames) {
    const std::string fragmented = v2_file({{K1, 1, 10, 10, 1}, {K1, 1, 20, 10, 1}});
    const std::string version1 =
        std::string("Velqo") + record_bytes({K1, 1, 10, 10, 0}) + record_bytes({K1, 1, 20, 10, 0});
    write_bytes("other.exp", v2_file({{K2, 2, 5, 9, 1}}));
    struct Case {
        const char* what;
        // A reference to one of the strings above, which therefore have to outlive the table of
        // cases. The same holds for what the lambdas capture by reference.
        const std::string& original;
        std::function<void()> rewrite;
        std::vector<Record> result;
    };
    const Case cases[] = {
        {"defrag", fragmented, [&] { defrag("link.exp"); }, {{K1, 1, 15, 10, 2}}},
        {"merge",
         fragmented,
         [&] {
             merge({"link.exp", "other.exp"});
         },
         {{K1, 1, 15, 10, 2}, {K2, 2, 5, 9, 1}}},
        {"full save",
         fragmented,
         [&] {
             learn_and_save_fully("link.exp", {K3, 3, 7, 8, 1});
         },
         {{K1, 1, 15, 10, 2}, {K3, 3, 7, 8, 1}}},
        {"version-1 upgrade",
         version1,
         [&] {
             ExperienceData store;
             load(store, "link.exp");
         },
         {{K1, 1, 15, 10, 2}}},
        {"version-1 upgrade at the first save",
         version1,
         [&] {
             ExperienceData store;
             // While the option reads as true, the load leaves the version-1 file alone, so the
             // upgrade is put off to the first save. The option is a global and has to be cleared
             // before that save; left set, it would also reach the cases and tests that follow.
             Experience::readonly_option = [] { return true; };
             load(store, "link.exp");
             Experience::readonly_option = nullptr;
             store.add_learned(make_entry({K3, 3, 7, 8, 1}), ExperienceData::Source::PrincipalVariation);
             save(store, "link.exp", false);
         },
         {{K1, 1, 15, 10, 2}, {K3, 3, 7, 8, 1}}},
    };
    // Present under that name, even as a link to nothing.
    const auto present = [&](const std::string& name) {
        return std::filesystem::symlink_status(path(name)).type() != std::filesystem::file_type::not_found;
    };
    // read_symlink throws on something that is not a link, so a link replaced by a plain file is
    // reported as "(no link)" and fails the comparison without ending the test.
    const auto link_text = [&](const std::string& name) {
        return std::filesystem::is_symlink(path(name)) ? std::filesystem::read_symlink(path(name)).string()
                                                       : std::string("(no link)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts afresh, without the backup or the records of the one before. remove_all
        // takes away a link itself and does not follow it.
        for (const char* name : {"link.exp", "sub", "shared"}) std::filesystem::remove_all(path(name));
        write_bytes("shared/main.exp", c.original);
        std::filesystem::create_directory(path("sub"));
        // A relative link text is read from the folder the link stands in, here "sub". A rewrite
        // that resolved it from the folder of "link.exp" would look for the shared file in the
        // wrong place.
        std::filesystem::create_symlink("../shared/main.exp", path("sub/mid.exp"));
        std::filesystem::create_symlink("sub/mid.exp", path("link.exp"));

        c.rewrite();
        EXPECT_EQ(link_text("link.exp"), "sub/mid.exp");
        EXPECT_EQ(link_text("sub/mid.exp"), "../shared/main.exp");
        EXPECT_EQ(records_of("shared/main.exp"), c.result);
        EXPECT_EQ(read_bytes("shared/main.exp.bak"), c.original);
        // The new file and the backup belong beside the shared file. One of these names beside a
        // link would show that the rewrite had worked on the link's name instead of the file's.
        for (const char* stray :
             {"link.exp.bak", "link.exp.tmp", "sub/mid.exp.bak", "sub/mid.exp.tmp", "shared/main.exp.tmp"})
            EXPECT_FALSE(present(stray)) << stray;

        // What is learned next through the link reaches the shared file.
        ExperienceData next;
        load(next, "link.exp");
        next.add_learned(make_entry({K4, 4, 1, 12, 1}), ExperienceData::Source::PrincipalVariation);
        save(next, "link.exp", false);
        // K4 is the highest key in use, so adding it at the end keeps the list in the order
        // records_of returns. The save that is not full appends, and nothing is folded, as the
        // rewrite left no duplicates.
        std::vector<Record> learned = c.result;
        learned.push_back({K4, 4, 1, 12, 1});
        EXPECT_EQ(records_of("shared/main.exp"), learned);
    }
}

// A folder named like the backup or like the new file stops no rewrite: the
// rewrite goes on without a backup, or writes its new file under another name.
TEST_F(ExperienceTools, EveryRewriteGoesOnPastAFolderNamedLikeItsBackupOrItsNewFile) {
    const std::string fragmented = v2_file({{K1, 1, 10, 10, 1}, {K1, 1, 20, 10, 1}});
    const std::string version1 =
        std::string("Velqo") + record_bytes({K1, 1, 10, 10, 0}) + record_bytes({K1, 1, 20, 10, 0});
    write_bytes("other.exp", v2_file({{K2, 2, 5, 9, 1}}));
    write("games.txt", ruy_game("w", white_better, depth_10) + "\n");
    const Record merged{K1, 1, 15, 10, 2};
    std::vector<Record> converted = ruy_records([](size_t i, Key k, uint32_t m) {
        return Record{k, m, white_better(i), 10, 1};
    });
    // The keys of the game's positions are real ones, so where K1 falls among them is not known
    // here; the list is sorted where the case uses it.
    converted.push_back(merged);
    struct Case {
        const char* what;
        const std::string& original;
        std::function<std::string()> rewrite;  // returns what it printed
        std::vector<Record> result;
    };
    const Case cases[] = {
        {"defrag", fragmented, [&] { return defrag("f.exp"); }, {merged}},
        {"merge",
         fragmented,
         [&] {
             return merge({"f.exp", "other.exp"});
         },
         {merged, {K2, 2, 5, 9, 1}}},
        {"conversion", fragmented, [&] { return convert("games.txt", "f.exp"); }, sorted(converted)},
        {"full save",
         fragmented,
         [&] {
             return learn_and_save_fully("f.exp", {K3, 3, 7, 8, 1});
         },
         {merged, {K3, 3, 7, 8, 1}}},
        {"version-1 upgrade at the load",
         version1,
         [&] {
             ExperienceData store;
             return load(store, "f.exp");
         },
         {merged}},
        {"version-1 upgrade at the first save",
         version1,
         [&] {
             ExperienceData store;
             Experience::readonly_option = [] { return true; };
             std::string out = load(store, "f.exp");
             Experience::readonly_option = nullptr;
             store.add_learned(make_entry({K3, 3, 7, 8, 1}), ExperienceData::Source::PrincipalVariation);
             return out + save(store, "f.exp", false);
         },
         {merged, {K3, 3, 7, 8, 1}}},
    };
    const std::string no_backup = "info string Could not create backup of current experience file\n";
    // The two folders block different things: the first takes the place of the backup, the second
    // that of the first choice for the new file. Each kind of rewrite is run against both.
    for (const char* folder : {"f.exp.bak", "f.exp.tmp"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", a folder " + folder);
            for (const char* name : {"f.exp", "f.exp.bak", "f.exp.tmp"})
                std::filesystem::remove_all(path(name));
            write_bytes("f.exp", c.original);
            std::filesystem::create_directory(path(folder));

            const std::string out = c.rewrite();
            EXPECT_EQ(records_of("f.exp"), c.result);
            EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
            EXPECT_NE(out.find("info string Saved "), std::string::npos) << out;
            const bool backup_blocked = std::string(folder) == "f.exp.bak";
            // The line about the backup must be there exactly when the backup's name is blocked.
            // In the other half of the runs its presence would be an error as well.
            EXPECT_EQ(out.find(no_backup) != std::string::npos, backup_blocked) << out;
            EXPECT_TRUE(std::filesystem::is_directory(path(folder)));
            // The conversion's backup is the file with its appended records.
            if (!backup_blocked) {
                EXPECT_EQ(read_bytes("f.exp.bak").substr(0, c.original.size()), c.original);
            }
            // Apart from the folder put there by the test, no temporary name may still be in use
            // once the rewrite has finished.
            for (const std::string& t : temporary_names_of("f.exp")) {
                if (t != path(folder)) {
                    EXPECT_FALSE(std::filesystem::exists(t)) << t;
                }
            }
        }
    }
}

// A rewrite removes what stands under one of its temporary names only when
// it is a leftover of a rewrite that died, a regular file that is empty or
// starts with the signature: anything else stays as it was and the next name
// is taken, and when none is left the rewrite fails with its line, the
// experience file as it was.
TEST_F(ExperienceTools, RewritesRemoveOnlyTheirOwnLeftoversUnderTheTemporaryNames) {
    const std::string fragmented = v2_file({{K1, 1, 10, 10, 1}, {K1, 1, 20, 10, 1}});
    write_bytes("other.exp", v2_file({{K2, 2, 5, 9, 1}}));
    const Record merged{K1, 1, 15, 10, 2};
    struct Rewrite {
        const char* what;
        std::function<std::string()> run;  // returns what it printed
        std::vector<Record> result;
    };
    const Rewrite rewrites[] = {
        {"defrag", [&] { return defrag("f.exp"); }, {merged}},
        {"merge",
         [&] {
             return merge({"f.exp", "other.exp"});
         },
         {merged, {K2, 2, 5, 9, 1}}},
        {"full save",
         [&] {
             return learn_and_save_fully("f.exp", {K3, 3, 7, 8, 1});
         },
         {merged, {K3, 3, 7, 8, 1}}},
    };
    const std::string signature(Experience::experience_signature);
    const std::string notes = "my notes\n";
    struct Case {
        const char* what;
        // Entry i is written under names[i], so a list must not be longer than the list of
        // temporary names. Names beyond its end start out free.
        std::vector<std::string> under;  // what stands under each temporary name, in order
        bool leftover;                   // the last of them is a leftover, the others are kept
        bool rewritten;
    };
    // Ten is the number of temporary names a rewrite tries. If that number changes, this list and
    // the one below have to change with it, or a name stays free and the rewrite expected to fail
    // succeeds.
    const std::vector<std::string> every(10, notes);
    std::vector<std::string> leftover_last(9, notes);
    leftover_last.push_back(signature);
    const Case cases[] = {
        {"notes", {notes}, false, true},
        {"a leftover with the signature and part of a record", {signature + "abc"}, true, true},
        {"an empty leftover", {""}, true, true},
        {"the signature less its last byte", {signature.substr(0, signature.size() - 1)}, false, true},
        {"a version-1 file", {std::string("Velqo") + record_bytes({K1, 1, 10, 10, 0})}, false, true},
        {"notes under every name", every, false, false},
        {"notes under every name but the last, a leftover there", leftover_last, true, true},
    };
    const std::vector<std::string> names = temporary_names_of("f.exp");
    const auto clear = [&] {
        for (const char* name : {"f.exp", "f.exp.bak", "empty.txt"}) std::filesystem::remove_all(path(name));
        for (const std::string& t : names) std::filesystem::remove_all(t);
    };
    // Takes a full path, as temporary_names_of gives, where read_bytes takes a name inside the
    // fixture's folder.
    const auto content = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    for (const Rewrite& r : rewrites) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.what) + ", " + c.what);
            clear();
            write_bytes("f.exp", fragmented);
            // Each stream is a temporary that closes at the end of its statement, so the contents
            // are on file before the rewrite looks at them. An empty string still creates the
            // file.
            for (size_t i = 0; i < c.under.size(); ++i)
                std::ofstream(names[i], std::ios::binary) << c.under[i];

            const std::string out = r.run();
            for (size_t i = 0; i < c.under.size(); ++i) {
                if (c.leftover && i + 1 == c.under.size()) {
                    EXPECT_FALSE(std::filesystem::exists(names[i])) << names[i] << " removed";
                } else {
                    EXPECT_EQ(content(names[i]), c.under[i]) << names[i] << " kept";
                }
            }
            if (c.rewritten) {
                EXPECT_EQ(records_of("f.exp"), r.result);
                EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
                EXPECT_NE(out.find("info string Saved "), std::string::npos) << out;
                for (size_t i = c.under.size(); i < names.size(); ++i)
                    EXPECT_FALSE(std::filesystem::exists(names[i])) << names[i];
            } else {
                // The line names the last temporary name, the one on which the rewrite gave up. No
                // backup may exist either: a rewrite that cannot open its new file has to stop
                // before it touches anything else.
                EXPECT_NE(out.find("info string Failed to open temporary file [" + names.back() +
                                   "] for writing\n"),
                          std::string::npos)
                    << out;
                EXPECT_EQ(read_bytes("f.exp"), fragmented);
                EXPECT_FALSE(exists("f.exp.bak"));
            }
        }

        // A link is no leftover, even to an empty file: neither goes.
        SCOPED_TRACE(std::string(r.what) + ", a link to an empty file");
        clear();
        write_bytes("f.exp", fragmented);
        write_bytes("empty.txt", "");
        // Followed, the link would look like an empty regular file and so like a leftover. The
        // rewrite has to judge the link itself, leave it there and write its new file under the
        // second name.
        std::filesystem::create_symlink(path("empty.txt"), names[0]);
        r.run();
        EXPECT_EQ(records_of("f.exp"), r.result);
        EXPECT_TRUE(std::filesystem::is_symlink(names[0]));
        EXPECT_TRUE(exists("empty.txt"));
        EXPECT_FALSE(std::filesystem::exists(names[1]));
    }
}

// Version-2 records never go behind version-1 ones: a version-1 output is
// upgraded before the conversion appends to it, and takes nothing when it
// cannot be.
TEST_F(ExperienceTools, ConversionUpgradesAVersionOneOutputBeforeAppending) {
    const std::string version1 =
        std::string("Velqo") + record_bytes({K1, 1, 10, 10, 0}) + record_bytes({K1, 1, 20, 10, 0});
    write_bytes("out.exp", version1);
    write("games.txt", ruy_game("w", white_better, depth_10) + "\n");
    const std::string p = path("out.exp");
    // What the load and the start of the upgrade print. Both attempts below begin with it, as the
    // upgrade fails only when it comes to open its new file.
    const std::string imported = "info string Importing experience version (1) from file [" + p +
                                 "]\ninfo string " + p +
                                 " -> Total moves: 2. Total positions: 1. Duplicate moves: 1. Fragmentation: "
                                 "50.00%\ninfo string Upgrading experience file (" +
                                 p + ") from version (1) to version (2)\n";

    // With the rewrites blocked the upgrade cannot be done, and the conversion must stop there.
    // Appending anyway would put version-2 records behind version-1 ones, which are read in a
    // different format.
    block_rewrites("out.exp");
    EXPECT_EQ(convert("games.txt", "out.exp"),
              heading("games.txt", "out.exp") + imported + "info string Failed to open temporary file [" +
                  temporary_names_of("out.exp").back() + "] for writing\nCould not write to <" + p +
                  ">: it is a version 1 experience file\n");
    EXPECT_EQ(read_bytes("out.exp"), version1);
    unblock_rewrites("out.exp");

    // The size of 384 bytes covers the 16 records appended, not the one the upgrade wrote before
    // them. The defragmenting then loads 17 and finds no duplicates, because the upgrade had
    // already folded the two old records.
    EXPECT_EQ(convert("games.txt", "out.exp"),
              heading("games.txt", "out.exp") + imported +
                  "info string Saved 1 position(s) and 1 moves to experience file: " + p +
                  "\n100.00% -> Games: 1 (errors: 0), WBD: 1/0/0, Moves: 16 (16 with scores, 0 without "
                  "scores, 0 ignored). Exp size: 384 bytes\nConversion complete\n\nDefragmenting: " +
                  p + "\ninfo string " + p +
                  " -> Total moves: 17. Total positions: 17. Duplicate moves: 0. Fragmentation: 0.00%\n"
                  "info string Saved 17 position(s) and 17 moves to experience file: " +
                  p + "\n");
    // Two rewrites have run, and the backup is that of the second, the defragmenting. It shows the
    // file between the two steps: upgraded, with the game's records behind.
    EXPECT_EQ(read_bytes("out.exp.bak").substr(0, 26), Experience::experience_signature)
        << "the records went behind version-2 records";
    std::vector<Record> expected = ruy_records([](size_t i, Key k, uint32_t m) {
        return Record{k, m, white_better(i), 10, 1};
    });
    expected.push_back({K1, 1, 15, 10, 2});
    EXPECT_EQ(records_of("out.exp"), sorted(expected));
}

// An engine that learns into the file while a tool works on it: its append
// waits for the tool's rewrite, and then lands in the new file.
TEST_F(ExperienceTools, AnAppendDuringALoadAndRewriteIsKept) {
    write_bytes("shared.exp", v2_file({{K1, 1, 10, 10, 1}, {K1, 1, 12, 10, 1}}));
    const std::string p = path("shared.exp");
    testing::internal::CaptureStdout();
    std::atomic<bool> appended{false};
    // Declared outside the block so that it can be joined after the hold is gone. A join inside
    // the block would never return, since the append waits for the hold and the hold lasts to the
    // end of the block.
    std::thread engine;
    {
        HeldFile held(p);
        ExperienceData tool;
        // An ASSERT may leave the test here because the thread has not started. After it has, the
        // checks are EXPECT: returning with a thread that is not joined would end the whole
        // program.
        ASSERT_TRUE(tool.load_held(held, p));
        engine = std::thread([&] {
            ExperienceData learner;
            learner.add_learned(make_entry({K2, 2, 20, 10, 1}), ExperienceData::Source::PrincipalVariation);
            EXPECT_TRUE(learner.save(p, false, true));
            appended = true;
        });
        // Time for an append that ignores the hold to get through and be caught. A slow machine
        // can make the check miss such an append, but cannot make a correct one fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(appended) << "the append waits for the hold";
        EXPECT_TRUE(tool.save_held(held, p));
    }
    // The append finishes here, now that the hold has been released. The capture ends after the
    // join, so what the thread prints is taken up too, and the file is read only when nobody
    // writes to it.
    engine.join();
    testing::internal::GetCapturedStdout();
    // The tool's part is (10 + 12) / 2 = 11 with count 2; the K2 record beside it is the append
    // that waited.
    EXPECT_EQ(records_of("shared.exp"), (std::vector<Record>{{K1, 1, 11, 10, 2}, {K2, 2, 20, 10, 1}}));
}

}  // namespace
}  // namespace Tavrek::Test
