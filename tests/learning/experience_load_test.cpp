// Loading experience files of both versions from their bytes, the broken
// ones, and the conversion of version 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;

// "Velqo Experience version 2" and two records of one position: e2e4 (value
// 35, depth 20, count 3) and d2d4 (value -12, depth 18, count 1, reserved
// bytes that mean nothing).
const std::string V2_SIGNATURE_HEX = "56656c716f20457870657269656e63652076657273696f6e2032";
// A record is 24 bytes, low byte first: 8 of key, 4 of move, 4 of value, 4 of depth, 2 of count
// and 2 that are ignored. So f4ffffff is the value -12, and 0300 the count 3. The signature string
// has to stay defined above this one, because this initializer reads it at start-up.
const std::string V2_TWO_RECORDS_HEX = V2_SIGNATURE_HEX +
                                       "8877665544332211 1c030000 23000000 14000000 0300 0000"
                                       "8877665544332211 db020000 f4ffffff 12000000 0100 beef";
// "Velqo" and the same two moves with version 1's ignored last four bytes,
// then a third record of another position.
const std::string V1_THREE_RECORDS_HEX =
    "56656c716f"
    "8877665544332211 1c030000 23000000 14000000 deadbeef"
    "8877665544332211 db020000 f4ffffff 12000000 01020304"
    "0807060504030201 1c030000 05000000 03000000 ffffffff";

// The same keys as in the bytes above, read low byte first: 88 77 66 55 44 33 22 11 gives
// 0x1122334455667788.
constexpr Key KEY_A = 0x1122334455667788ULL;
constexpr Key KEY_B = 0x0102030405060708ULL;
// A move holds its from square times 64 plus its to square, counting a1 as 0 and h8 as 63: e2e4 is
// 12 x 64 + 28 = 796 = 0x31C, and d2d4 is 11 x 64 + 27 = 731 = 0x2DB.
constexpr uint32_t E2E4 = 0x31C, D2D4 = 0x2DB;

// The first lines a version-1 load prints: the import and the upgrade.
std::string importing_and_upgrading(const std::string& name) {
    // The name has to be the full path, as the loader prints it. A later save that retries the
    // upgrade prints the second line without the first, so that test builds its own text.
    return "info string Importing experience version (1) from file [" + name + "]\n" +
           "info string Upgrading experience file (" + name + ") from version (1) to version (2)\n";
}

class ExperienceLoad : public ExperienceFileTest {};

TEST_F(ExperienceLoad, VersionTwoRecordsLoadIntoOneRankedChain) {
    write_bytes("a.exp", from_hex(V2_TWO_RECORDS_HEX));
    ExperienceData store;
    bool ok = false;
    const std::string out = load(store, "a.exp", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "info string " + path("a.exp") +
                       " -> Total moves: 2. Total positions: 1. Duplicate moves: 0. Fragmentation: 0.00%\n");
    // Comparing vectors also pins the order of the chain: the deeper e2e4 has to come before d2d4.
    EXPECT_EQ(chain_of(store, KEY_A),
              (std::vector<Record>{{KEY_A, E2E4, 35, 20, 3}, {KEY_A, D2D4, -12, 18, 1}}));
    EXPECT_EQ(store.find(KEY_B), nullptr);
}

struct BrokenFile {
    const char* what;
    // A std::string, since one case holds zero bytes that would end a C string early.
    std::string bytes;
    const char* message;  // after "info string "; the name follows or is inside
};

TEST_F(ExperienceLoad, BrokenFilesLoadNothingAndSayWhy) {
    const std::string good = from_hex(V2_TWO_RECORDS_HEX);
    // The % marks where the path goes. This string has to outlive the table below, which keeps
    // pointers into it.
    const std::string invalid = "The file [%] is not a valid experience file";
    // Both formats are a signature plus whole 24-byte records, so sizes decide several cases. A
    // good file has 26 + 48 = 74 bytes; 75 or 71 fit neither format. The file without a signature
    // does have 74 bytes, so its content must be what refuses it. The last case has 26 + 24 + 3 =
    // 53 bytes, which is also 5 + 2 x 24, a valid size for version 1.
    const BrokenFile cases[] = {
        {"empty", "", "The experience file [%] is empty"},
        {"bad size", good + "x", invalid.c_str()},
        {"truncated by 3 bytes", good.substr(0, good.size() - 3), invalid.c_str()},
        {"signature cut short", good.substr(0, 20), invalid.c_str()},
        {"no signature", std::string(26 + 48, 'x'), invalid.c_str()},
        // Its size would suit version 1, whose signature it starts with too;
        // the version-2 signature decides.
        {"version 2 of a version-1 size", good.substr(0, 26 + 24) + std::string(3, '\0'), invalid.c_str()},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("b.exp", c.bytes);
        ExperienceData store;
        // Starts as true, so that the false expected below has to come from the load.
        bool ok = true;
        std::string expected = "info string " + std::string(c.message) + "\n";
        // The path is put in after the search for the %, so a % within the path itself could not
        // be mistaken for the marker.
        expected.replace(expected.find('%'), 1, path("b.exp"));
        EXPECT_EQ(load(store, "b.exp", &ok), expected);
        EXPECT_FALSE(ok);
        EXPECT_EQ(store.position_count(), 0u);
        // Compares the whole content, so a loader that repaired, upgraded or cut a broken file
        // would fail here.
        EXPECT_EQ(read_bytes("b.exp"), c.bytes) << "a file that did not load is left alone";
    }
}

TEST_F(ExperienceLoad, MissingFileAndSignatureOnly) {
    ExperienceData store;
    bool ok = true;
    EXPECT_EQ(load(store, "none.exp", &ok),
              "info string Could not open experience file: " + path("none.exp") + "\n");
    EXPECT_FALSE(ok);
    // Names that are no regular file: a folder, and a pipe, which must not
    // hold the loader until something writes to it.
    std::filesystem::create_directory(path("folder.exp"));
    // Opening a pipe for reading normally blocks until a writer opens it, so a loader that did not
    // look at the file type first would hang the test here.
    mkfifo(path("pipe.exp").c_str(), 0600);
    for (const char* name : {"folder.exp", "pipe.exp"}) {
        EXPECT_EQ(load(store, name, &ok), "info string Could not open experience file: " + path(name) + "\n");
        EXPECT_FALSE(ok);
    }

    // 26 bytes of signature and no record make a valid file, unlike the file of zero bytes among
    // the broken ones.
    write_bytes("empty.exp", from_hex(V2_SIGNATURE_HEX));
    // The store has taken nothing from the failed loads before, so the summary is still that of a
    // first load, with "Total moves" and not "Total new moves".
    EXPECT_EQ(load(store, "empty.exp", &ok),
              "info string " + path("empty.exp") +
                  " -> Total moves: 0. Total positions: 0. Duplicate moves: 0. Fragmentation: 0.00%\n");
    EXPECT_TRUE(ok);
}

TEST_F(ExperienceLoad, VersionOneIsImportedAndRewrittenAsVersionTwo) {
    const std::string old_file = from_hex(V1_THREE_RECORDS_HEX);
    write_bytes("old.exp", old_file);
    ExperienceData store;
    bool ok = false;
    const std::string name = path("old.exp");
    // The upgrade runs inside the load and reports before the summary. It writes 2 moves while the
    // summary counts 3 records: the depth-3 record of KEY_B is read but not written, though its
    // position is among the 2 positions saved.
    EXPECT_EQ(load(store, "old.exp", &ok),
              importing_and_upgrading(name) +
                  "info string Saved 2 position(s) and 2 moves to experience file: " + name + "\n" +
                  "info string " + name +
                  " -> Total moves: 3. Total positions: 2. Duplicate moves: 0. Fragmentation: 0.00%\n");
    EXPECT_TRUE(ok);
    // Every record counts once; the depth-3 record stays in memory only.
    EXPECT_EQ(chain_of(store, KEY_A),
              (std::vector<Record>{{KEY_A, E2E4, 35, 20, 1}, {KEY_A, D2D4, -12, 18, 1}}));
    EXPECT_EQ(chain_of(store, KEY_B), (std::vector<Record>{{KEY_B, E2E4, 5, 3, 1}}));

    // The two e2e4 and d2d4 records of KEY_A carry the count 1 in the new file, whatever stood in
    // the last four bytes of the old records (deadbeef, 01020304).
    const std::string rewritten = read_bytes("old.exp");
    EXPECT_EQ(rewritten.size(), 26u + 2 * 24);
    EXPECT_EQ(rewritten, v2_file({{KEY_A, E2E4, 35, 20, 1}, {KEY_A, D2D4, -12, 18, 1}}));
    // The backup is the old file byte for byte, so the import can be undone by hand, the shallow
    // record included.
    EXPECT_EQ(read_bytes("old.exp.bak"), old_file);
    EXPECT_FALSE(exists("old.exp.tmp"));

    // The rewritten file loads as version 2.
    ExperienceData again;
    load(again, "old.exp", &ok);
    EXPECT_TRUE(ok);
    // KEY_A alone is compared, since the depth-3 record of KEY_B never reached the file.
    EXPECT_EQ(chain_of(again, KEY_A), chain_of(store, KEY_A));
}

TEST_F(ExperienceLoad, AVersionOneFileWithoutRecordsIsRewrittenToo) {
    // Five bytes, the version-1 signature with zero records after it: a valid file, so it is
    // imported and not refused as too short.
    write_bytes("old.exp", "Velqo");
    ExperienceData store;
    bool ok = false;
    const std::string name = path("old.exp");
    EXPECT_EQ(load(store, "old.exp", &ok),
              importing_and_upgrading(name) +
                  "info string Saved 0 position(s) and 0 moves to experience file: " + name + "\n" +
                  "info string " + name +
                  " -> Total moves: 0. Total positions: 0. Duplicate moves: 0. Fragmentation: 0.00%\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_bytes("old.exp"), Experience::experience_signature);
    EXPECT_EQ(read_bytes("old.exp.bak"), "Velqo");

    // Learning now goes into the file.
    store.add_learned(make_entry({KEY_A, E2E4, 35, 20, 1}), ExperienceData::Source::PrincipalVariation);
    // An incremental save. It can append because the load has already turned the file into version
    // 2; the exact comparison below shows one signature followed by one record.
    save(store, "old.exp", false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_bytes("old.exp"), v2_file({{KEY_A, E2E4, 35, 20, 1}}));
}

// No new file can be made under any name the rewrite may write first.
TEST_F(ExperienceLoad, AFailedUpgradeKeepsTheFileAndIsTriedAgainByTheNextSave) {
    const std::string old_file = from_hex(V1_THREE_RECORDS_HEX);
    write_bytes("old.exp", old_file);
    // Has to come before the load, because the load itself tries the upgrade.
    block_rewrites("old.exp");
    ExperienceData store;
    bool ok = false;
    const std::string name = path("old.exp");
    // Kept apart from the import line, because the save further down repeats the upgrade without
    // importing anything.
    const std::string upgrading =
        "info string Upgrading experience file (" + name + ") from version (1) to version (2)\n";
    // The message names the last temporary name, the one tried after the others had failed.
    const std::string failed = "info string Failed to open temporary file [" +
                               temporary_names_of("old.exp").back() +
                               "] for writing\n"
                               "info string The experience file [" +
                               name + "] is still version 1: its upgrade is tried again at the next save\n";
    EXPECT_EQ(load(store, "old.exp", &ok),
              importing_and_upgrading(name) + failed + "info string " + name +
                  " -> Total moves: 3. Total positions: 2. Duplicate moves: 0. Fragmentation: 0.00%\n");
    EXPECT_TRUE(ok) << "the entries are loaded all the same";
    EXPECT_EQ(read_bytes("old.exp"), old_file);

    const Record learned{KEY_B, D2D4, 7, 12, 1};
    store.add_learned(make_entry(learned), ExperienceData::Source::PrincipalVariation);
    // The save starts with the postponed upgrade and, as that fails again, stops there: it prints
    // the same lines as the load and writes no record.
    EXPECT_EQ(save(store, "old.exp", false, &ok), upgrading + failed);
    EXPECT_FALSE(ok);
    // The learned entry has to stay pending, or the next save would have nothing to bring into the
    // file.
    EXPECT_TRUE(store.has_pending());
    EXPECT_EQ(read_bytes("old.exp"), old_file) << "no version-2 record goes into a version-1 file";

    unblock_rewrites("old.exp");
    // Three moves: the two of KEY_A and the learned d2d4 of KEY_B. The e2e4 of KEY_B has depth 3
    // and is left out, as in an upgrade at load time.
    EXPECT_EQ(save(store, "old.exp", false, &ok),
              upgrading + "info string Saved 2 position(s) and 3 moves to experience file: " + name + "\n");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(store.has_pending());
    std::vector<Record> records = v2_records(read_bytes("old.exp"));
    // The order in which a rewrite puts its positions is not part of the test, so the records are
    // sorted by key and then by move. KEY_B is the smaller key, and d2d4 the smaller move.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.key, a.move) < std::tie(b.key, b.move);
    });
    EXPECT_EQ(records, (std::vector<Record>{learned, {KEY_A, D2D4, -12, 18, 1}, {KEY_A, E2E4, 35, 20, 1}}));
    EXPECT_EQ(read_bytes("old.exp.bak"), old_file);

    // From now on the saves append.
    store.add_learned(make_entry({KEY_B, E2E4, 9, 10, 1}), ExperienceData::Source::PrincipalVariation);
    // The text has no upgrade line any more. The record goes behind the three already there, which
    // makes the 4 counted below.
    EXPECT_EQ(save(store, "old.exp", false, &ok),
              "info string Saved 1 PV and 0 MultiPV entries to experience file: " + name + "\n");
    EXPECT_EQ(v2_records(read_bytes("old.exp")).size(), 4u);
}

// Until its upgrade is made the version-1 file may take records from
// elsewhere (older builds of the conversion appended to such files): the
// upgrade writes what the file holds then, with what the store learned, each
// once, and the store then shows what the file gives back.
TEST_F(ExperienceLoad, APostponedUpgradeKeepsWhatTheFileTookMeanwhile) {
    // Lies between KEY_B and KEY_A, which gives its place in the sorted records below.
    constexpr Key KEY_C = 0x0C0C0C0C0C0C0C0CULL;
    const std::string old_file = from_hex(V1_THREE_RECORDS_HEX);
    // Two ways to postpone an upgrade: a read-only load does not try it, and a blocked one tries
    // and fails. Both have to end in the same file.
    for (const bool readonly : {true, false}) {
        SCOPED_TRACE(readonly ? "Experience Readonly at the load" : "every temporary name taken at the load");
        // The first pass leaves a backup behind; the second starts without it.
        std::filesystem::remove(path("old.exp.bak"));
        write_bytes("old.exp", old_file);
        if (readonly)
            Experience::readonly_option = [] { return true; };
        else
            block_rewrites("old.exp");
        ExperienceData store;
        load(store, "old.exp");
        // The option is a global hook, so it is cleared right after the load and cannot reach the
        // save below or other tests.
        Experience::readonly_option = nullptr;
        if (!readonly) unblock_rewrites("old.exp");
        // Stops the test if the load did upgrade, since the next lines add version-1 records to
        // the file.
        ASSERT_EQ(read_bytes("old.exp"), old_file);

        // Another record of a move the store has, and one of a new position.
        write_bytes("old.exp", old_file + record_bytes({KEY_A, E2E4, 40, 20, 0}) +
                                   record_bytes({KEY_C, D2D4, 9, 11, 0}));
        // With this the move e2e4 of KEY_A has three sources: the old record, the one just added
        // to the file, and this newcomer.
        store.add_learned(make_entry({KEY_A, E2E4, 50, 22, 1}), ExperienceData::Source::PrincipalVariation);
        store.add_learned(make_entry({KEY_B, D2D4, 7, 12, 1}), ExperienceData::Source::MultiPV);
        bool ok = false;
        save(store, "old.exp", false, &ok);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(store.has_pending());

        std::vector<Record> records = v2_records(read_bytes("old.exp"));
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return std::tie(a.key, a.move) < std::tie(b.key, b.move);
        });
        // e2e4 of KEY_A counts 1 for each of its two records in the file and 1 for the learned
        // one, so 3, and takes value and depth from the deepest, 50 at depth 22. The record of
        // KEY_C counts 1 although its count was written as 0, because version 1 ignores those
        // bytes.
        EXPECT_EQ(records, (std::vector<Record>{{KEY_B, D2D4, 7, 12, 1},
                                                {KEY_C, D2D4, 9, 11, 1},
                                                {KEY_A, D2D4, -12, 18, 1},
                                                {KEY_A, E2E4, 50, 22, 3}}));
        ExperienceData reloaded;
        load(reloaded, "old.exp");
        // KEY_B is left out: its depth-3 record does not go into the rewritten file, so memory and
        // file need not agree on it.
        for (const Key k : {KEY_A, KEY_C}) EXPECT_EQ(chain_of(store, k), chain_of(reloaded, k));
    }
}

TEST_F(ExperienceLoad, ReadonlyKeepsAVersionOneFileAsItIs) {
    for (const std::string& old_file : {from_hex(V1_THREE_RECORDS_HEX), std::string("Velqo")}) {
        SCOPED_TRACE(old_file.size());
        write_bytes("old.exp", old_file);
        Experience::readonly_option = [] { return true; };
        ExperienceData store;
        bool ok = false;
        const std::string out = load(store, "old.exp", &ok);
        Experience::readonly_option = nullptr;
        EXPECT_TRUE(ok);
        // The import still happens and fills the store; just the rewriting is held back.
        EXPECT_EQ(out.find("Upgrading"), std::string::npos) << out;
        EXPECT_NE(out.find("Importing experience version (1)"), std::string::npos) << out;
        // A file longer than the 5-byte signature has records, and one of them belongs to KEY_B;
        // the bare signature gives an empty chain.
        EXPECT_EQ(chain_of(store, KEY_B).size(), old_file.size() > 5 ? 1u : 0u);
        EXPECT_EQ(read_bytes("old.exp"), old_file);
        EXPECT_FALSE(exists("old.exp.bak"));

        // Switched off, the save of what is learned then upgrades the file.
        store.add_learned(make_entry({KEY_B, D2D4, 7, 12, 1}), ExperienceData::Source::PrincipalVariation);
        save(store, "old.exp", false, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(read_bytes("old.exp").substr(0, 26), Experience::experience_signature);
        // With records: two of KEY_A plus the learned one make 3, the depth-3 record being
        // dropped. From the bare signature there is just the learned one.
        EXPECT_EQ(v2_records(read_bytes("old.exp")).size(), old_file.size() > 5 ? 3u : 1u);
        // The next round expects no backup after its read-only load, so the one made by this save
        // has to go.
        std::filesystem::remove(path("old.exp.bak"));
    }
}

TEST_F(ExperienceLoad, DuplicatesMergeAndASecondFileCountsWhatIsNew) {
    write_bytes("one.exp",
                v2_file({{KEY_A, E2E4, 10, 10, 1}, {KEY_A, E2E4, 30, 12, 1}, {KEY_A, D2D4, 5, 9, 1}}));
    write_bytes("two.exp", v2_file({{KEY_A, D2D4, 7, 9, 2}, {KEY_B, E2E4, 1, 5, 1}}));
    ExperienceData store;
    // One of three records repeats a move, hence 1 / 3 = 33.33% fragmentation.
    EXPECT_EQ(load(store, "one.exp"),
              "info string " + path("one.exp") +
                  " -> Total moves: 3. Total positions: 1. Duplicate moves: 1. Fragmentation: 33.33%\n");
    // A load into a filled store words its summary differently and gives no fragmentation. Both
    // records count as moves; d2d4 is the duplicate and KEY_B the new position.
    EXPECT_EQ(load(store, "two.exp"),
              "info string " + path("two.exp") +
                  " -> Total new moves: 2. Total new positions: 1. Duplicate moves: 1\n");
    // For e2e4 the deeper record wins with value 30 at depth 12, and the counts add up to 2. The
    // two d2d4 records have equal depth 9, so their values 5 and 7 are blended to 6, and the
    // counts give 1 + 2 = 3.
    EXPECT_EQ(chain_of(store, KEY_A),
              (std::vector<Record>{{KEY_A, E2E4, 30, 12, 2}, {KEY_A, D2D4, 6, 9, 3}}));
}

TEST_F(ExperienceLoad, RecordsWithTheMapsMarkerKeysArePassedOver) {
    write_bytes("k.exp", v2_file({{0, E2E4, 1, 10, 1}, {~Key(0), E2E4, 1, 10, 1}, {KEY_A, D2D4, 2, 10, 1}}));
    ExperienceData store;
    bool ok = false;
    // The two passed-over records are still among the 3 moves read, but they add no position and
    // no duplicate.
    EXPECT_EQ(load(store, "k.exp", &ok),
              "info string " + path("k.exp") +
                  " -> Total moves: 3. Total positions: 1. Duplicate moves: 0. Fragmentation: 0.00%\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(store.find(0), nullptr);
    EXPECT_EQ(store.find(~Key(0)), nullptr);
    EXPECT_EQ(chain_of(store, KEY_A).size(), 1u);
}

TEST_F(ExperienceLoad, DestroyingAStoreStopsItsLoad) {
    // Large enough, at about 4.8 MB, that the load is likely to be still running when the store is
    // destroyed.
    const std::vector<Record> many = distinct_records(200000);
    write_bytes("big.exp", v2_file(many));
    testing::internal::CaptureStdout();
    {
        ExperienceData store;
        store.load(path("big.exp"), false);
    }  // joins the loader before the store goes
    // Ends the capture and drops the text, since how much the loader printed depends on how far it
    // got.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_bytes("big.exp").size(), 26u + 24 * many.size());
}

}  // namespace
}  // namespace Tavrek::Test
