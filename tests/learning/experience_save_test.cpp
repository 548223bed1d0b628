// Saving a store: appending what was learned, rewriting the whole file with
// a backup, and every way a save can be refused or fail without losing or
// damaging anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;
using Source = Experience::ExperienceData::Source;

// KA is the smaller key, so its records come first wherever the tests sort. The moves in this file
// are plain numbers such as 1 or 2, since no position is set up to play them in.
constexpr Key KA = 0xA1A1A1A1A1A1A1A1ULL, KB = 0xB2B2B2B2B2B2B2B2ULL;

// Works on its own copy. Once equal moves are merged, a key and a move name one record, so the
// result has a single possible order.
std::vector<Record> sorted(std::vector<Record> v) {
    std::sort(v.begin(), v.end(), [](const Record& a, const Record& b) {
        return std::tie(a.key, a.move) < std::tie(b.key, b.move);
    });
    return v;
}

// Every record of a store, by key and move.
std::vector<Record> contents(const ExperienceData& store) {
    std::vector<Record> out;
    // Walks every chain from its head through next. Sorting afterwards removes both the visiting
    // order of the map and the ranking within a chain, so tests of the ranking have to use
    // chain_of instead.
    store.for_each_chain([&](Key, const Experience::ExperienceEntry* head) {
        for (const Experience::ExperienceEntry* e = head; e; e = e->next) out.push_back(record_of(*e));
    });
    return sorted(out);
}

// A principal-variation result of the learning update.
void learn(ExperienceData& store, const Record& r) {
    store.add_learned(make_entry(r), Source::PrincipalVariation);
}

class ExperienceSave : public ExperienceFileTest {};

TEST_F(ExperienceSave, IncrementalSaveAppendsWhatWasLearnedOnce) {
    const std::string original = v2_file({{KA, 1, 10, 12, 1}});
    write_bytes("s.exp", original);
    ExperienceData store;
    load(store, "s.exp");
    store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
    // Depth 3 is kept in memory but never reaches the file.
    store.add_learned(make_entry({KB, 3, 30, 3, 1}), Source::PrincipalVariation);  // too shallow to write
    store.add_learned(make_entry({KA, 4, -40, 11, 1}), Source::MultiPV);
    store.add_learned(make_entry({KA, 1, 50, 14, 1}), Source::PrincipalVariation);  // merged, still written

    bool ok = false;
    // The message counts what was learned, so the shallow entry is among the 3 PV, although just
    // three records in all are added to the file.
    EXPECT_EQ(save(store, "s.exp", false, &ok),
              "info string Saved 3 PV and 1 MultiPV entries to experience file: " + path("s.exp") + "\n");
    EXPECT_TRUE(ok);
    // The principal variations go first and the MultiPV entry last, although it was learned before
    // the last of them. The merged move is written as a record of its own with the count 1, not
    // with the total in memory; a later load adds it to the record already there.
    EXPECT_EQ(read_bytes("s.exp"), original + record_bytes({KB, 2, 20, 10, 1}) +
                                       record_bytes({KA, 1, 50, 14, 1}) + record_bytes({KA, 4, -40, 11, 1}));
    EXPECT_FALSE(store.has_pending());

    // Nothing pending: nothing written, nothing said.
    EXPECT_EQ(save(store, "s.exp", false, &ok), "");
    // Having nothing to write counts as success, not as a failed save.
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_bytes("s.exp").size(), original.size() + 3 * 24);
}

TEST_F(ExperienceSave, AFirstSaveStartsTheFileWithItsSignature) {
    ExperienceData store;
    load(store, "new.exp");  // not there yet
    store.add_learned(make_entry({KA, 1, 10, 12, 1}), Source::PrincipalVariation);
    save(store, "new.exp", false);
    EXPECT_EQ(read_bytes("new.exp"), v2_file({{KA, 1, 10, 12, 1}}));
}

TEST_F(ExperienceSave, NothingIsAppendedToAFileOfAnotherFormat) {
    // The sizes are 100, 46 and 29 bytes. The second has the right signature but 20 of the 24
    // bytes of its record, so anything appended would be read out of step.
    const std::string cases[] = {
        std::string(100, 'x'),                                    // no experience file
        v2_file({{KA, 1, 10, 12, 1}}).substr(0, 26 + 20),         // a partial record
        std::string("Velqo") + record_bytes({KA, 1, 10, 12, 1}),  // version 1
    };
    for (const std::string& bytes : cases) {
        write_bytes("x.exp", bytes);
        ExperienceData store;
        // The store never loaded the file, so it has no postponed upgrade to make: a version-1
        // file is refused here, while a store that loaded it would rewrite it.
        store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
        bool ok = true;
        EXPECT_EQ(save(store, "x.exp", false, &ok), "info string Experience not saved: the file [" +
                                                        path("x.exp") +
                                                        "] is not a version 2 experience file\n");
        EXPECT_FALSE(ok);
        EXPECT_EQ(read_bytes("x.exp"), bytes);
        // A refusal must not cost the learned entry, which another save may still write.
        EXPECT_TRUE(store.has_pending());
    }
}

TEST_F(ExperienceSave, FullSaveRewritesTheStoreWithScaledCountsAndKeepsABackup) {
    const std::string original = v2_file({
        {KA, 1, 100, 10, 300},  // weight 10000: the head
        {KA, 2, 50, 10, 4},
        {KA, 3, 10, 10, 2},
        {KB, 1, 100, 10, 127},
        {KB, 2, 90, 3, 1},  // never written
    });
    write_bytes("f.exp", original);
    write_bytes("f.exp.bak", "an older backup");
    ExperienceData store;
    load(store, "f.exp");
    store.add_learned(make_entry({KB, 5, 1, 9, 1}), Source::MultiPV);

    bool ok = false;
    // Five moves: three of KA, the first one of KB and the newly learned one. The depth-3 record
    // of KB is not counted.
    EXPECT_EQ(save(store, "f.exp", true, &ok),
              "info string Saved 2 position(s) and 5 moves to experience file: " + path("f.exp") + "\n");
    EXPECT_TRUE(ok);
    const std::string saved = read_bytes("f.exp");
    EXPECT_EQ(saved.substr(0, 26), Experience::experience_signature);
    // In the chain of KA the count 300 becomes 100, a third. The same ratio would take 4 to 1.33
    // and 2 to 0.67, and both end at 1, so a written move keeps a count of at least 1. The chain
    // of KB, with 127 at most, is left as it was.
    EXPECT_EQ(sorted(v2_records(saved)), sorted({{KA, 1, 100, 10, 100},
                                                 {KA, 2, 50, 10, 1},
                                                 {KA, 3, 10, 10, 1},
                                                 {KB, 1, 100, 10, 127},
                                                 {KB, 5, 1, 9, 1}}));
    EXPECT_EQ(chain_of(store, KA)[0].count, 100) << "the counts change in memory as well";
    // The new backup replaces the older one and holds the file as it was before this save.
    EXPECT_EQ(read_bytes("f.exp.bak"), original);
    EXPECT_FALSE(exists("f.exp.tmp"));
    EXPECT_FALSE(store.has_pending());

    // Without anything learned a full save still rewrites; an empty store
    // with nothing pending writes nothing.
    EXPECT_NE(save(store, "f.exp", true), "");
    ExperienceData empty;
    EXPECT_EQ(save(empty, "g.exp", true), "");
    EXPECT_FALSE(exists("g.exp"));
}

// Every name the new file could be written under is taken by a folder.
TEST_F(ExperienceSave, AFullSaveThatCannotWriteItsNewFileChangesNothing) {
    const std::string original = v2_file({{KA, 1, 100, 10, 1}});
    write_bytes("f.exp", original);
    // Blocking does not disturb the load that follows, since a version-2 file needs no rewriting.
    block_rewrites("f.exp");
    ExperienceData store;
    load(store, "f.exp");
    store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);

    bool ok = true;
    EXPECT_EQ(save(store, "f.exp", true, &ok), "info string Failed to open temporary file [" +
                                                   temporary_names_of("f.exp").back() + "] for writing\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_bytes("f.exp"), original);
    // No backup appears either: the old file is left alone until there is a new one to put in its
    // place.
    EXPECT_FALSE(exists("f.exp.bak"));
    EXPECT_TRUE(store.has_pending());

    unblock_rewrites("f.exp");
    // The same store saves again without learning the entry a second time, which works because the
    // failed save kept it pending.
    EXPECT_NE(save(store, "f.exp", true, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(sorted(v2_records(read_bytes("f.exp"))), sorted({{KA, 1, 100, 10, 1}, {KB, 2, 20, 10, 1}}));
    for (const std::string& t : temporary_names_of("f.exp")) EXPECT_FALSE(std::filesystem::exists(t)) << t;
}

// Something that is no leftover of a rewrite (a folder) under the name of the
// backup or of the new file: the rewrite goes on, without a backup or under
// the next free name, and says why when it has no backup.
TEST_F(ExperienceSave, AFullSavePassesOverFoldersInTheWayOfItsBackupOrItsNewFile) {
    const std::string original = v2_file({{KA, 1, 100, 10, 1}});
    const std::string backup_line = "info string Could not create backup of current experience file\n";
    const std::string saved =
        "info string Saved 2 position(s) and 2 moves to experience file: " + path("f.exp") + "\n";
    // One arrangement of folders, with the text the save should print and what should be left
    // afterwards.
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::string printed;
        bool backup;
        bool leftover_kept;  // the name of a leftover temporary file was not needed
    };
    // The temporary names are tried in the order .tmp, .tmp1, .tmp2, .tmp3, .tmp4. Folders on the
    // first four push the rewrite on to .tmp4, where the leftover lies, so that one is used up; in
    // the other cases a free name comes earlier and the leftover stays.
    const Case cases[] = {
        {"the backup's name", {"f.exp.bak"}, backup_line + saved, false, true},
        {"the first temporary name", {"f.exp.tmp"}, saved, true, true},
        {"the first four temporary names",
         {"f.exp.tmp", "f.exp.tmp1", "f.exp.tmp2", "f.exp.tmp3"},
         saved,
         true,
         false},
        {"the backup's and the temporary names",
         {"f.exp.bak", "f.exp.tmp"},
         backup_line + saved,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names may hold folders from the case before, and write_bytes could not put a file
        // there, so everything is cleared first.
        std::filesystem::remove_all(path("f.exp.bak"));
        for (const std::string& t : temporary_names_of("f.exp")) std::filesystem::remove_all(t);
        write_bytes("f.exp", original);
        for (const std::string& f : c.folders) std::filesystem::create_directory(path(f));
        // What a rewrite that died leaves: its signature and part of a record.
        write_bytes("f.exp.tmp4", std::string(Experience::experience_signature) + "part of a record");
        ExperienceData store;
        load(store, "f.exp");
        store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);

        bool ok = false;
        EXPECT_EQ(save(store, "f.exp", true, &ok), c.printed);
        // A missing backup is reported but does not make the save fail.
        EXPECT_TRUE(ok);
        EXPECT_FALSE(store.has_pending());
        EXPECT_EQ(sorted(v2_records(read_bytes("f.exp"))), sorted({{KA, 1, 100, 10, 1}, {KB, 2, 20, 10, 1}}));
        // Asks for a regular file, because in two cases a folder of that name exists and must not
        // pass for a backup.
        EXPECT_EQ(std::filesystem::is_regular_file(path("f.exp.bak")), c.backup);
        if (c.backup) {
            EXPECT_EQ(read_bytes("f.exp.bak"), original);
        }
        for (const std::string& f : c.folders) EXPECT_TRUE(std::filesystem::is_directory(path(f))) << f;
        // No new file is left behind, and the leftover went if its name was used.
        for (const std::string& t : temporary_names_of("f.exp")) {
            // Skips the folders, checked just above, and .tmp4, which has its own check below.
            // What remains are names that were free and must be free again.
            if (!std::filesystem::is_directory(t) && t != path("f.exp.tmp4")) {
                EXPECT_FALSE(std::filesystem::exists(t)) << t;
            }
        }
        EXPECT_EQ(exists("f.exp.tmp4"), c.leftover_kept);
    }
}

// The counts a full save scales down change in memory only with the file.
TEST_F(ExperienceSave, AFailedFullSaveLeavesTheCountsAsTheFileHoldsThem) {
    // The same kind of counts as in the test of scaling, where a successful full save takes 300
    // down to 100.
    write_bytes("f.exp", v2_file({{KA, 1, 100, 10, 300}, {KA, 2, 50, 10, 4}}));
    block_rewrites("f.exp");
    ExperienceData store;
    load(store, "f.exp");
    store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
    bool ok = true;
    save(store, "f.exp", true, &ok);
    ASSERT_FALSE(ok);
    // Had the failed save scaled the counts in memory, the store would show 100 while the file
    // still says 300.
    EXPECT_EQ(chain_of(store, KA), (std::vector<Record>{{KA, 1, 100, 10, 300}, {KA, 2, 50, 10, 4}}));

    // The incremental save appends the one learned record and leaves the old counts in the file,
    // so the reloaded store matches just when memory kept 300 and 4.
    save(store, "f.exp", false, &ok);
    EXPECT_TRUE(ok);
    ExperienceData reloaded;
    load(reloaded, "f.exp");
    EXPECT_EQ(contents(reloaded), contents(store));
}

TEST_F(ExperienceSave, AFullSaveWritesNoFileThatALeftoverTemporaryNamePointsTo) {
    write_bytes("f.exp", v2_file({{KA, 1, 100, 10, 1}}));
    write_bytes("victim", "not to be written");
    // Opening this name for writing in the ordinary way would follow the link and overwrite the
    // other file. The rewrite has to remove the link or pass over it.
    std::filesystem::create_symlink(path("victim"), path("f.exp.tmp"));
    ExperienceData store;
    load(store, "f.exp");
    store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
    bool ok = false;
    save(store, "f.exp", true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_bytes("victim"), "not to be written");
    EXPECT_EQ(sorted(v2_records(read_bytes("f.exp"))), sorted({{KA, 1, 100, 10, 1}, {KB, 2, 20, 10, 1}}));
}

TEST_F(ExperienceSave, NoFullSaveReplacesAFileThatIsNoExperienceFile) {
    write_bytes("f.exp", "precious words");
    ExperienceData store;
    load(store, "f.exp");
    store.add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
    // The check comes before any writing, so there is no backup either. The wording differs from
    // that of a refused append, which asks for version 2 in particular.
    EXPECT_EQ(save(store, "f.exp", true), "info string Experience not saved: the file [" + path("f.exp") +
                                              "] is not a valid experience file\n");
    EXPECT_EQ(read_bytes("f.exp"), "precious words");
    EXPECT_FALSE(exists("f.exp.bak"));
}

// A file-size limit makes the append fail after the signature went in. The
// limit holds for every file of the process, so the save runs in a child
// whose output goes to a pipe.
TEST_F(ExperienceSave, AFailedAppendLeavesTheFileAsItWasAndKeepsTheEntries) {
    ExperienceData store;
    store.add_learned(make_entry({KA, 1, 10, 12, 1}), Source::PrincipalVariation);
    // An existing file of zero bytes: the append has to write the signature first, which gives the
    // failed save something to take back.
    write_bytes("f.exp", "");

    int out[2];
    // Made before the fork, so that parent and child share both ends.
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // From here on, what the child prints to standard output goes into the pipe.
        dup2(out[1], 1);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // The signature's 26 bytes fit below 40, but 26 + 24 = 50 do not, so the failure falls
        // within the first record.
        limit.rlim_cur = 40;
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, which is the path to be tested, so it has to be set before
        // the save.
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = store.save(path("f.exp"), false, false);
        // std::endl flushes, which is needed because _exit below does not empty the stream
        // buffers.
        std::cout << "saved " << ok << ", pending " << store.has_pending() << std::endl;
        // Leaves at once, so the child does not run the rest of the test program or its clean-up.
        _exit(0);
    }
    // The parent has to close its own writing end, or the read loop below would never see the end
    // of the pipe.
    close(out[1]);
    int status = 0;
    waitpid(child, &status, 0);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    // Tells a child that crashed or was killed by the signal from one whose save failed in the
    // expected way.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, "info string Failed to save experience entry to experience file [" + path("f.exp") +
                        "]\nsaved 0, pending 1\n");
    EXPECT_EQ(read_bytes("f.exp"), "") << "the signature written for the failed save goes again";

    bool ok = false;
    // The child worked on a copy of the memory, so the parent's store still has its entry pending
    // and can save it without the limit.
    save(store, "f.exp", false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_bytes("f.exp"), v2_file({{KA, 1, 10, 12, 1}}));
}

// One step of a session: a learned entry, or a save.
struct Step {
    // The two learning kinds use the record of the step; the two saves ignore it.
    enum Kind { LearnPV, LearnMultiPV, Save, FullSave } kind;
    Record record{};
};

struct ReloadCase {
    const char* what;
    std::vector<Record> file;  // what the file holds before the session
    std::vector<Step> steps;   // the last one a save
};

TEST_F(ExperienceSave, WhatASaveWritesReloadsToTheCountsTheStoreShowed) {
    // Makes a learned result with the count 1; the move is 1 unless given, so that most steps meet
    // in one entry.
    const auto pv = [](int32_t value, int32_t depth, uint32_t move = 1) {
        return Step{Step::LearnPV, {KA, move, value, depth, 1}};
    };
    const Step append{Step::Save}, full{Step::FullSave};
    // What a helper thread that completed only depth 3 adds.
    const auto shallow = [](int32_t value) { return Step{Step::LearnMultiPV, {KA, 1, value, 3, 1}}; };
    // No case states its expected count; the test compares the store with its reloaded file. As an
    // example, a loaded count of 3 and two newcomers give 5 in memory, and in the file one record
    // of 3 plus what the append adds has to give 5 again.
    const ReloadCase cases[] = {
        {"learned once", {}, {pv(10, 10), append}},
        {"learned twice", {}, {pv(10, 10), pv(10, 10), append}},
        {"learned three times", {}, {pv(10, 10), pv(10, 10), pv(10, 10), append}},
        {"learned five times at several depths",
         {},
         {pv(10, 10), pv(20, 12), pv(30, 12), pv(5, 8), pv(40, 12), append}},
        {"with another move in between", {}, {pv(10, 10), pv(7, 10, 2), pv(10, 10), append}},
        {"twice, saved, once more, saved", {}, {pv(10, 10), pv(10, 10), append, pv(10, 10), append}},
        {"a loaded entry takes two newcomers", {{KA, 1, 30, 12, 3}}, {pv(10, 10), pv(50, 14), append}},
        {"a principal variation, then the same move from another thread",
         {},
         {pv(10, 10), {Step::LearnMultiPV, {KA, 1, 20, 10, 1}}, append}},
        {"a shallow entry made deep by a newcomer", {}, {pv(10, 3), pv(20, 10), append}},
        {"twice, full save, once more, saved", {}, {pv(10, 10), pv(10, 10), full, pv(10, 10), append}},
        {"three times, then a full save", {{KB, 2, 5, 10, 1}}, {pv(10, 10), pv(10, 10), pv(10, 10), full}},
        // Results of depth 3 are never written, so they add to no count.
        {"a shallow result of a move the file holds", {{KA, 1, 30, 12, 3}}, {shallow(20), append}},
        {"a shallow result of a move saved before", {}, {pv(10, 10), append, shallow(20), append}},
        {"a shallow result of a move still pending", {}, {pv(10, 10), shallow(20), append}},
        {"a shallow result, saved, then a deep one", {}, {shallow(20), append, pv(10, 10), append}},
        {"a shallow result, then a deep one", {}, {shallow(20), pv(10, 10), append}},
        {"a shallow result of a move the file holds, then a full save",
         {{KA, 1, 30, 12, 3}},
         {shallow(20), full}},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by the case before would add its counts to this one.
        std::filesystem::remove(path("r.exp"));
        // An empty list means that there is no file at all, so the first save has to create it.
        if (!c.file.empty()) write_bytes("r.exp", v2_file(c.file));
        ExperienceData store;
        load(store, "r.exp");
        for (const Step& s : c.steps) {
            if (s.kind == Step::LearnPV || s.kind == Step::LearnMultiPV)
                store.add_learned(make_entry(s.record),
                                  s.kind == Step::LearnPV ? Source::PrincipalVariation : Source::MultiPV);
            else
                save(store, "r.exp", s.kind == Step::FullSave);
        }
        ExperienceData reloaded;
        load(reloaded, "r.exp");
        // Fails if a save writes a merged total on top of what the file already holds, or if a
        // merge in memory loses a newcomer.
        EXPECT_EQ(contents(reloaded), contents(store));
    }
}

// Two engines learn into one file, each saving now and then: the file then
// holds what it held before and what each of them learned, once.
TEST_F(ExperienceSave, TwoStoresLearningIntoOneFileAddUpTheirCounts) {
    write_bytes("two.exp", v2_file({{KA, 1, 10, 10, 2}}));
    // Both load the same starting count of 2, and neither sees what the other learns later.
    ExperienceData a, b;
    load(a, "two.exp");
    load(b, "two.exp");
    learn(a, {KA, 1, 10, 10, 1});
    learn(a, {KA, 1, 10, 10, 1});
    // Adds 2 to the file. What this store learns afterwards is pending on its own and must be the
    // sole part its second save writes.
    save(a, "two.exp", false);
    learn(b, {KA, 1, 10, 10, 1});
    learn(b, {KB, 2, 20, 10, 1});
    learn(a, {KA, 1, 10, 10, 1});
    learn(b, {KB, 2, 20, 10, 1});
    save(b, "two.exp", false);
    save(a, "two.exp", false);

    // Each store knows the loaded 2 and its own results: 2 + 3 = 5 here and 2 + 1 = 3 below.
    ASSERT_EQ(chain_of(a, KA)[0].count, 5);
    ASSERT_EQ(chain_of(b, KA)[0].count, 3);
    ExperienceData reloaded;
    load(reloaded, "two.exp");
    // The file has both: 2 from the start, 3 from the first store and 1 from the second, so 6.
    // Writing totals instead of newcomers would count the loaded 2 again.
    EXPECT_EQ(contents(reloaded), (std::vector<Record>{{KA, 1, 10, 10, 2 + 3 + 1}, {KB, 2, 20, 10, 2}}));
}

// A full save of the store's own file, after another engine saved into it:
// what the other engine saved stays, and what this store saved before is
// not written again.
TEST_F(ExperienceSave, AFullSaveOfItsOwnFileKeepsWhatOthersSavedAndCountsNothingTwice) {
    write_bytes("own.exp", v2_file({{KA, 1, 10, 10, 2}}));
    ExperienceData a, b;
    load(a, "own.exp");
    load(b, "own.exp");
    learn(a, {KA, 1, 10, 10, 1});
    save(a, "own.exp", false);
    learn(b, {KA, 1, 10, 10, 1});
    learn(b, {KB, 2, 20, 10, 1});
    save(b, "own.exp", false);
    // Learned after both saves, so these two entries are in no file when the full save starts.
    learn(a, {KA, 1, 10, 10, 1});
    learn(a, {KB, 3, 5, 9, 1});
    bool ok = false;
    // The second move of KB was learned by the other store and is known from the file alone, yet
    // it is among the 3 moves. The full save therefore has to read the file again before replacing
    // it.
    EXPECT_EQ(save(a, "own.exp", true, &ok),
              "info string Saved 2 position(s) and 3 moves to experience file: " + path("own.exp") + "\n");
    EXPECT_TRUE(ok);

    // The count 5 is the 2 from the start, 1 saved by each store, and 1 still pending. Writing the
    // first store's memory alone would give 4 and lose the other's result.
    const std::vector<Record> expected{{KA, 1, 10, 10, 2 + 1 + 1 + 1}, {KB, 2, 20, 10, 1}, {KB, 3, 5, 9, 1}};
    EXPECT_EQ(sorted(v2_records(read_bytes("own.exp"))), expected);
    EXPECT_EQ(contents(a), expected) << "the store holds what it wrote";

    // Learning goes on from there.
    learn(a, {KB, 2, 20, 10, 1});
    // A plain append after the full save: the move of KB rises from 1 to 2 in memory, and the file
    // has to agree, which shows that nothing older was still pending.
    save(a, "own.exp", false);
    ExperienceData reloaded;
    load(reloaded, "own.exp");
    EXPECT_EQ(contents(reloaded), contents(a));
}

class ExperienceGlobalStore : public ExperienceFileTest {
protected:
    // These tests change global state that outlives a test, so the option, the store and the
    // enabled flag are put back here. The store goes before the base class cleans up.
    void TearDown() override {
        Experience::readonly_option = nullptr;
        Experience::destroy_store();
        Experience::experience_enabled = true;
        ExperienceFileTest::TearDown();
    }
};

TEST_F(ExperienceGlobalStore, SavePendingHonoursReadonly) {
    testing::internal::CaptureStdout();
    Experience::init(true, path("r.exp"));
    // The load runs on a thread of its own; waiting keeps it from mixing with the learning below.
    Experience::experience_store->wait_for_load();
    Experience::experience_store->add_learned(make_entry({KA, 1, 10, 12, 1}), Source::PrincipalVariation);

    Experience::readonly_option = [] { return true; };
    Experience::save_pending();
    EXPECT_FALSE(exists("r.exp"));

    Experience::readonly_option = [] { return false; };
    // The same entry is written now, so the call under Readonly did not drop it.
    Experience::save_pending();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_bytes("r.exp"), v2_file({{KA, 1, 10, 12, 1}}));
}

TEST_F(ExperienceGlobalStore, DisablingSavesAndDropsTheStore) {
    write_bytes("d.exp", v2_file({{KA, 1, 10, 12, 1}}));
    testing::internal::CaptureStdout();
    Experience::init(true, path("d.exp"));
    Experience::experience_store->wait_for_load();
    ASSERT_NE(Experience::find_entries(KA), nullptr);
    // Kept as a bare address to compare with; a reload into a new store would give another one.
    const Experience::ExperienceData* first = Experience::experience_store.get();
    Experience::init(true, path("d.exp"));  // the same, loaded file: kept
    EXPECT_EQ(Experience::experience_store.get(), first);

    Experience::experience_store->add_learned(make_entry({KB, 2, 20, 10, 1}), Source::PrincipalVariation);
    // Switching off first writes what is pending, then destroys the store, so the entry learned
    // just above is found in the file below.
    Experience::init(false, path("d.exp"));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Experience::experience_enabled);
    EXPECT_EQ(Experience::experience_store, nullptr);
    // With no store left a lookup answers with a null pointer, so callers need not ask first
    // whether the store exists.
    EXPECT_EQ(Experience::find_entries(KA), nullptr);
    EXPECT_EQ(read_bytes("d.exp"), v2_file({{KA, 1, 10, 12, 1}, {KB, 2, 20, 10, 1}}));
}

}  // namespace
}  // namespace Tavrek::Test
