// Locks between processes: a writer that waited while another process
// replaced the file by rename ends up holding the new file, not the old one.
#include "platform/locked_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temp_tree.h"

namespace Tavrek {
namespace {

class LockedFileTest : public Test::TempTreeFixture {
protected:
    LockedFileTest() : TempTreeFixture("varkon_lock_") {}
};

std::string read_all(const LockedFile& f) {
    std::string s(size_t(f.size()), '\0');
    EXPECT_TRUE(f.read_at(s.data(), s.size(), 0));
    return s;
}

TEST_F(LockedFileTest, AWaitingWriterGetsTheFileThatReplacedTheOne) {
    write("f", "old");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LockedFile held;
        if (!held.open(path("f"), LockedFile::Access::Write)) _exit(2);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) _exit(3);
        if (read(go[0], &c, 1) != 1) _exit(4);
        // Replaces the file while the parent waits for the lock (it opens the
        // old file right after sending the word).
        usleep(100 * 1000);
        std::ofstream(path("f.new")) << "new";
        if (rename(path("f.new").c_str(), path("f").c_str()) != 0) _exit(5);
        _exit(0);  // the lock goes with the process
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    LockedFile mine;
    ASSERT_TRUE(mine.open(path("f"), LockedFile::Access::Write));
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_all(mine), "new");
}

TEST_F(LockedFileTest, GrowingAndStoringWords) {
    write("g", "abcd");
    LockedFile f;
    ASSERT_TRUE(f.open(path("g"), LockedFile::Access::Write));
    ASSERT_TRUE(f.grow(4 + 5000));
    EXPECT_EQ(f.size(), 5004);
    // Words that straddle the first page boundary too.
    const uint64_t words[] = {0x1111111111111111ULL, 0x2222222222222222ULL, 0x3333333333333333ULL};
    ASSERT_TRUE(f.store_words(4090, 100, words, 3));
    uint64_t back[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.read_at(&back[i], 8, 4090 + 100 * i));
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
    EXPECT_EQ(back[2], words[2]);
    EXPECT_EQ(read_all(f).substr(0, 4), "abcd");
    EXPECT_FALSE(f.grow(10)) << "grow never shrinks";
}

}  // namespace
}  // namespace Tavrek
