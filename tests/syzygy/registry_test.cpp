// Registration along "SyzygyPath": which files count, where they are found,
// and the count line.
#include "syzygy/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_tree.h"
#include "syzygy/probe.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek::Testing {
namespace {

namespace fs = std::filesystem;

// Builds small table folders in a temporary tree, registers them through load_tables and checks
// the count line, the largest piece count and the path each file resolves to. Registration is
// global state that each load replaces, so a test sets up its files first, loads, and only then
// looks anything up. The signature generator feeds the test that registers every material at once.
class Registry : public Test::TempTreeFixture {
protected:
    Registry() : TempTreeFixture("varkon_tb_registry_") {}
    void TearDown() override {
        // Registration still refers to folders in the temporary tree, so it is cleared before the
        // base class tears the tree down.
        load_tables("");
        TempTreeFixture::TearDown();
    }
    void copy_table(const std::string& name, const std::string& dir) {
        fs::create_directories(root() + "/" + dir);
        // Without an overwrite option copy_file throws if the target exists, so a table can be
        // copied into a given folder only once per test.
        fs::copy_file(repo_tables() + "/" + name, root() + "/" + dir + "/" + name);
    }
};

// Every material of 3 to 7 pieces, named with the side of more pieces (on a
// tie, the stronger pieces) first, pieces strongest first.
std::vector<std::string> all_signatures() {
    const std::string letters = "QRBNP";
    std::vector<std::string> sides;  // the pieces of one side, strongest first
    // Up to five pieces besides the two kings make seven in all; n = 0 adds the empty string for a
    // bare king.
    for (int n = 0; n <= 5; ++n) {
        std::vector<int> idx(size_t(n), 0);
        for (;;) {
            std::string s;
            for (int i : idx) s += letters[size_t(i)];
            sides.push_back(s);
            int k = n - 1;
            while (k >= 0 && idx[size_t(k)] == 4) --k;
            if (k < 0) break;
            ++idx[size_t(k)];
            // Indices never decrease from left to right, so each set of pieces appears once. After
            // QP, indices {0, 4}, the last place is full, the first moves to 1 and the second
            // follows it: {1, 1}, RR.
            for (int j = k + 1; j < n; ++j) idx[size_t(j)] = idx[size_t(k)];
        }
    }
    // Lower is stronger: compare the letters by their place in "QRBNP".
    auto stronger_or_equal = [&](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return a.size() > b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return letters.find(a[i]) < letters.find(b[i]);
        // Equal sides count as ordered, which keeps KQvKQ; of KQvKR and KRvKQ only the first
        // passes.
        return true;
    };
    std::vector<std::string> names;
    for (const auto& a : sides)
        for (const auto& b : sides)
            if (!a.empty() && a.size() + b.size() <= 5 && stronger_or_equal(a, b))
                names.push_back("K" + a + "vK" + b);
    return names;
}

TEST_F(Registry, EveryOneOfThe1511Signatures) {
    const auto names = all_signatures();
    // By pieces besides the kings: 5 + 30 + 110 + 365 + 1001 = 1511.
    ASSERT_EQ(names.size(), 1511u);
    // Empty files are enough here: the count must come from the names being present, not from the
    // contents.
    for (const auto& n : names) write(n + ".rtbw", "");
    EXPECT_EQ(load_tables(root()), "info string Found 1511 tablebases\n");
    EXPECT_EQ(Syzygy::tb_max_pieces, 7);
}

TEST_F(Registry, PathsThatNameNothing) {
    fs::create_directories(root() + "/empty");
    // An unset path prints nothing at all, while a path that leads to no tables still reports a
    // count of zero.
    const struct {
        std::string paths, output;
    } cases[] = {
        {"<empty>", ""},
        {"", ""},
        {root() + "/empty", "info string Found 0 tablebases\n"},
        {root() + "/missing;" + root() + "/empty", "info string Found 0 tablebases\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths);
        EXPECT_EQ(load_tables(c.paths), c.output);
        EXPECT_EQ(Syzygy::tb_max_pieces, 0);
    }
}

TEST_F(Registry, FirstDirectoryThatHoldsAFileWins) {
    copy_table("KQvK.rtbw", "tb1");
    copy_table("KQvK.rtbw", "tb2");
    copy_table("KRvKP.rtbw", "tb2");
    // Three files but two distinct names: the second KQvK adds nothing to the count.
    EXPECT_EQ(load_tables(root() + "/tb1;" + root() + "/tb2"), "info string Found 2 tablebases\n");
    EXPECT_EQ(Syzygy::tb_max_pieces, 4);
    EXPECT_EQ(Syzygy::TBFile("KQvK.rtbw").file_name(), root() + "/tb1/KQvK.rtbw");
    EXPECT_EQ(Syzygy::TBFile("KRvKP.rtbw").file_name(), root() + "/tb2/KRvKP.rtbw");
}

TEST_F(Registry, ListEntriesSplitAtSemicolons) {
    // When the search fails, file_name() keeps the last path tried, which reveals how the list was
    // split. An empty entry leaves just the slash in front of the name. The relative folders a and
    // b must not hold the table, or found() would be true.
    const struct {
        std::string paths, last_tried;
    } cases[] = {
        {"a;", "a/KQvK.rtbw"},  // a trailing ";" adds no entry
        {"a;;", "/KQvK.rtbw"},  // two adjacent ones add an empty entry
        {"a;b", "b/KQvK.rtbw"},
    };
    for (const auto& c : cases) {
        load_tables(c.paths);
        const Syzygy::TBFile f("KQvK.rtbw");
        EXPECT_FALSE(f.found()) << c.paths;
        EXPECT_EQ(f.file_name(), c.last_tried) << c.paths;
    }
}

TEST_F(Registry, FolderNamedLikeATableIsNoTable) {
    fs::create_directories(root() + "/tb1/KQvK.rtbw");
    EXPECT_EQ(load_tables(root() + "/tb1"), "info string Found 0 tablebases\n");

    // The folder does not hide a real file further along the list.
    copy_table("KQvK.rtbw", "tb2");
    EXPECT_EQ(load_tables(root() + "/tb1;" + root() + "/tb2"), "info string Found 1 tablebases\n");
    EXPECT_EQ(Syzygy::TBFile("KQvK.rtbw").file_name(), root() + "/tb2/KQvK.rtbw");
}

TEST_F(Registry, BothColoursFindTheirTable) {
    copy_table("KRvKP.rtbw", "tb");
    copy_table("KRvKR.rtbw", "tb");
    load_tables(root() + "/tb");
    // The first two have the rook side as white and then as black, against a lone pawn; the third
    // has equal material on both sides.
    const char* fens[] = {"8/8/8/3k4/8/8/4p3/R3K3 w - - 0 1", "r3k3/4P3/8/8/3K4/8/8/8 b - - 0 1",
                          "8/8/8/3k4/3r4/8/8/R3K3 w - - 0 1"};
    for (const char* fen : fens) {
        TestPosition tp(fen);
        const Syzygy::TBIndexSlot* slot = Syzygy::find_tables(tp.pos.material_key());
        ASSERT_NE(slot, nullptr) << fen;
        const Key key = tp.pos.material_key();
        // One table serves both colour assignments, so the position's key may match either of the
        // two stored keys.
        EXPECT_TRUE(slot->wdl->key == key || slot->wdl->key2 == key) << fen;
        // Only the .rtbw files were copied, yet the slot must still carry a DTZ entry with the
        // same key.
        EXPECT_EQ(slot->dtz->key, slot->wdl->key) << fen;
    }
    TestPosition kqk("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1");
    // KQvK exists in the repository but was not copied to this folder, so the lookup must come
    // back empty.
    EXPECT_EQ(Syzygy::find_tables(kqk.pos.material_key()), nullptr);
}

}  // namespace
}  // namespace Tavrek::Testing
