// File-system paths of the running program, and path-text helpers that accept
// both "/" and "\" as separators (option values and experience-tool operands
// may come from Windows-minded GUIs and scripts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tavrek {

// The separator used when this program joins paths itself.
inline constexpr char NATIVE_PATH_SEPARATOR = '/';

constexpr bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Position of the last "/" or "\" in path; std::string_view::npos if none.
std::size_t last_path_separator(std::string_view path);

bool has_path_separator(std::string_view path);

// The text before the last separator ("a/b/c" -> "a/b"); empty if none.
std::string directory_part(std::string_view path);

// The text up to and including the last separator ("a/b/c" -> "a/b/");
// empty if none.
std::string directory_with_separator(std::string_view path);

// directory + name, with one native separator between them unless directory
// is empty or already ends in a separator.
std::string join_path(std::string_view directory, std::string_view name);

// The current directory; empty when it cannot be read.
std::string current_working_directory();

// Absolute path of the running executable (from /proc/self/exe); empty when
// the system does not tell.
std::string executable_path();

// The directory a start path names, with a trailing separator: its directory
// part, placed under working_directory when relative (a leading "./" is
// dropped), or working_directory itself when start_path holds no separator.
// Empty when nothing can be said.
std::string directory_from_start_path(std::string_view start_path, std::string_view working_directory);

// Directory of the running executable with a trailing separator. Taken from
// executable_path() when available; otherwise directory_from_start_path of
// start_path (argv[0]) and the working directory.
std::string executable_directory(std::string_view start_path);

}  // namespace Tavrek
