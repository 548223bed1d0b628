/*
 * Splits the start path and the executable path into directories kept in global strings, and turns
 * user-typed file names into usable paths. The setters have to run before resolve_engine_path,
 * which returns names unchanged while engine_directory is empty.
 */
#include "shell/program_paths.h"

#include "platform/paths.h"

namespace Tavrek {

std::string engine_directory;
std::string working_directory;
std::string binary_directory;

void set_engine_directory(const std::string& start_path) {
    size_t sep = last_path_separator(start_path);
    engine_directory = sep == std::string::npos ? std::string() : start_path.substr(0, sep);
}

void setup_program_paths(const std::string& start_path, const std::string& current_directory,
                         const std::string& executable_path) {
    // Stored first because a "./" result below is built on it: a bare "engine" started in
    // "/home/u" gives "./", then "/home/u" plus "/", which is "/home/u/".
    working_directory = current_directory;

    std::string dir = executable_path.empty() ? start_path : executable_path;
    size_t sep = last_path_separator(dir);
    if (sep == std::string::npos)
        binary_directory = "./";
    else
        binary_directory = dir.substr(0, sep + 1);

    // A program started as a bare name, or as "./name", lives in the working directory.
    if (binary_directory.rfind("./", 0) == 0 || binary_directory.rfind(".\\", 0) == 0)
        binary_directory = working_directory + binary_directory.substr(1);
}

std::string resolve_engine_path(const std::string& name) {
    if (name.empty() || engine_directory.empty()) return name;
    if (last_path_separator(name) == std::string::npos) return join_path(engine_directory, name);
    return name;
}

std::string unquote(const std::string& text) {
    // Text of one or two characters stays as it is, so the result is never empty unless the input
    // was.
    if (text.size() > 2) {
        char first = text.front(), last = text.back();
        if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
            return text.substr(1, text.size() - 2);
    }
    return text;
}

}  // namespace Tavrek
