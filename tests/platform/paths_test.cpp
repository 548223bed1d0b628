/*
 * Checks the path helpers on plain text first, then on the running process. The text tests need no
 * files and accept both slash and backslash as separators, whatever the platform. The process
 * tests compare the reported working directory and executable with what the system says.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Tavrek {
namespace {

struct SplitCase {
    const char* path;
    const char* directory;       // directory_part
    const char* with_separator;  // directory_with_separator
};

TEST(PathText, SplitsAtTheLastSeparatorOfEitherKind) {
    // "/x" and "x.exe" both have an empty directory part; only the form with the separator tells
    // the root, "/", from no directory at all. In mixed paths the later separator cuts, whichever
    // kind it is.
    const SplitCase cases[] = {
        {"C:\\e\\x.exe", "C:\\e", "C:\\e\\"},
        {"d/x.exe", "d", "d/"},
        {"a\\b/c", "a\\b", "a\\b/"},
        {"a/b\\c", "a/b", "a/b\\"},
        {"/x", "", "/"},
        {"x.exe", "", ""},
        {"", "", ""},
        {"dir/", "dir", "dir/"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directory_part(c.path), c.directory);
        EXPECT_EQ(directory_with_separator(c.path), c.with_separator);
        EXPECT_EQ(has_path_separator(c.path), std::string(c.with_separator).size() > 0);
    }
}

// A separator of either kind at the end is enough. An empty directory adds none, or "b" would turn
// into the absolute "/b".
TEST(PathText, JoinAddsOneSeparatorOnlyWhenMissing) {
    EXPECT_EQ(join_path("a", "b"), "a/b");
    EXPECT_EQ(join_path("a/", "b"), "a/b");
    EXPECT_EQ(join_path("a\\", "b"), "a\\b");
    EXPECT_EQ(join_path("", "b"), "b");
    EXPECT_EQ(join_path("/w", ""), "/w/");
}

TEST(PathText, DirectoryFromStartPath) {
    struct Case {
        const char* start;
        const char* cwd;
        const char* expected;
    };
    // The working directory "/" must not gain a second separator.
    const Case cases[] = {
        {"varkon", "/w", "/w/"},    // bare name: the working directory
        {"./varkon", "/w", "/w/"},  // "./" is the working directory too
        {".\\varkon", "/w", "/w/"},
        {"bin/varkon", "/w", "/w/bin/"},  // relative: under the working directory
        {"/opt/v/varkon", "/w", "/opt/v/"},
        {"C:\\e\\x.exe", "", "C:\\e\\"},  // no working directory: as given
        {"varkon", "", ""},
        {"varkon", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " in " + c.cwd);
        EXPECT_EQ(directory_from_start_path(c.start, c.cwd), c.expected);
    }
}

TEST(ProgramPaths, WorkingDirectoryFollowsChdir) {
    const std::string before = current_working_directory();
    ASSERT_FALSE(before.empty());
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    ASSERT_EQ(chdir(temp.c_str()), 0);
    const std::string inside = current_working_directory();
    // The working directory belongs to the whole process, so it is restored before the result is
    // checked.
    ASSERT_EQ(chdir(before.c_str()), 0);
    // Both sides are resolved because the temporary directory may be reached through a symbolic
    // link.
    EXPECT_EQ(std::filesystem::canonical(inside), std::filesystem::canonical(temp));
}

TEST(ProgramPaths, ExecutableDirectoryHoldsTheRunningProgram) {
    // Whatever the start path claims, /proc/self/exe wins when present.
    const std::string dir = executable_directory("nonsense/elsewhere/prog");
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    const std::string exe = executable_path();
    ASSERT_FALSE(exe.empty());
    // rfind with position 0 matches only at the start, so this means that the executable's path
    // begins with the directory.
    EXPECT_EQ(exe.rfind(dir, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(exe));
}

}  // namespace
}  // namespace Tavrek
