/*
 * Checks how the directories of a program are derived from its start path, how bare file names are
 * joined to the engine directory, and how quotes are stripped. The path functions leave their
 * results in variables that outlive a call, so each path case sets them again before reading them.
 */
#include "shell/program_paths.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

struct PathCase {
    const char* start_path;
    const char* cwd;
    const char* exe;
    const char* engine_dir;
    const char* binary_dir;
};

TEST(ProgramPaths, DirectoriesFromStartPath) {
    // The engine directory has no trailing separator here, the binary directory does. For
    // "./varkon" the first is "." while the second puts the working directory in place of the dot,
    // "/home/u/".
    const PathCase cases[] = {
        {"/opt/varkon/varkon", "/home/u", "/opt/varkon/varkon", "/opt/varkon", "/opt/varkon/"},
        {"varkon", "/home/u", "", "", "/home/u/"},
        {"./varkon", "/home/u", "", ".", "/home/u/"},
        {"d/x", "/w", "", "d", "d/"},
        {"C:\\e\\x.exe", "C:\\w", "", "C:\\e", "C:\\e\\"},
        {"x.exe", "C:\\w", "", "", "C:\\w/"},
        // The resolved executable path wins over a start path found through PATH.
        {"varkon", "/home/u", "/usr/local/bin/varkon", "", "/usr/local/bin/"},
        // An unreadable working directory leaves a lone separator.
        {"varkon", "", "", "", "/"},
    };
    for (const auto& c : cases) {
        set_engine_directory(c.start_path);
        setup_program_paths(c.start_path, c.cwd, c.exe);
        EXPECT_EQ(engine_directory, c.engine_dir) << c.start_path;
        EXPECT_EQ(binary_directory, c.binary_dir) << c.start_path;
        EXPECT_EQ(working_directory, c.cwd) << c.start_path;
    }
}

TEST(ProgramPaths, ResolveEnginePath) {
    set_engine_directory("/opt/varkon/varkon");
    EXPECT_EQ(resolve_engine_path("Varkon.exp"), "/opt/varkon/Varkon.exp");
    // A name that already holds a separator of either kind comes back unchanged.
    EXPECT_EQ(resolve_engine_path("data/Varkon.exp"), "data/Varkon.exp");
    EXPECT_EQ(resolve_engine_path("C:\\data\\Varkon.exp"), "C:\\data\\Varkon.exp");
    EXPECT_EQ(resolve_engine_path(""), "");
    // With an empty engine directory the bare name must not gain a leading slash.
    set_engine_directory("varkon");
    EXPECT_EQ(resolve_engine_path("Varkon.exp"), "Varkon.exp");
}

TEST(ProgramPaths, Unquote) {
    // Quotes go only as a matching pair around at least one character.
    const std::pair<const char*, const char*> cases[] = {
        {"\"my file.exp\"", "my file.exp"},
        {"'a.exp'", "a.exp"},
        {"\"a.exp", "\"a.exp"},
        {"\"a.exp'", "\"a.exp'"},
        {"\"\"", "\"\""},
        {"''", "''"},
        {"\"x\"", "x"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(unquote(in), out) << in;
}

}  // namespace
}  // namespace Tavrek
