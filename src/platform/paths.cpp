/*
 * Splits and joins path text and finds the directory of the running program. executable_directory
 * prefers the /proc/self/exe link and falls back to the start path combined with the working
 * directory. Failures travel as empty strings, which the later steps test for.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Tavrek {

std::size_t last_path_separator(std::string_view path) { return path.find_last_of("/\\"); }

bool has_path_separator(std::string_view path) { return last_path_separator(path) != std::string_view::npos; }

std::string directory_part(std::string_view path) {
    const std::size_t sep = last_path_separator(path);
    // For "/a" this is empty, just as for a name without a separator; directory_with_separator
    // tells the two apart by returning "/".
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string directory_with_separator(std::string_view path) {
    const std::size_t sep = last_path_separator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (!joined.empty() && !is_path_separator(joined.back())) joined += NATIVE_PATH_SEPARATOR;
    joined += name;
    return joined;
}

std::string current_working_directory() {
    // Deep directory trees can pass PATH_MAX; grow until getcwd fits.
    std::vector<char> buffer(4096);
    // Tries 4096 bytes, doubling up to and including 1 MiB, so the loop ends even if the path
    // never fits.
    while (buffer.size() <= (std::size_t{1} << 20)) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // ERANGE alone means the buffer was too small; other errors would not go away with a
        // larger one.
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

std::string executable_path() {
    std::vector<char> buffer(4096);
    while (buffer.size() <= (std::size_t{1} << 20)) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink truncates silently; a result that fills the buffer may
        // have been cut.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

std::string directory_from_start_path(std::string_view start_path, std::string_view working_directory) {
    std::string directory = directory_with_separator(start_path);
    // Joining an empty name only adds the trailing separator, where one is lacking.
    if (directory.empty())
        return working_directory.empty() ? std::string() : join_path(working_directory, "");
    if (is_path_separator(directory.front()) || working_directory.empty()) return directory;
    // With "/home/u", "./bin/engine" passes through "./bin/" and "bin/" to "/home/u/bin/";
    // "./engine" leaves an empty directory and gives "/home/u/".
    if (directory.size() >= 2 && directory[0] == '.' && is_path_separator(directory[1]))
        directory.erase(0, 2);
    return join_path(working_directory, directory);
}

std::string executable_directory(std::string_view start_path) {
    const std::string exe = executable_path();
    // An empty result from executable_path has no separator either, so this test also catches its
    // failure.
    if (has_path_separator(exe)) return directory_with_separator(exe);
    return directory_from_start_path(start_path, current_working_directory());
}

}  // namespace Tavrek
