#include "shell/bench.h"

#include <fstream>

#include "platform/fatal.h"
#include "platform/mapped_file.h"
#include "platform/terminal.h"

namespace Tavrek {

std::vector<std::string> bench_commands(std::istream& args, const std::string& current_fen) {
    std::string hash = "16", threads = "1", limit = "13", source = "default", limit_type = "depth";
    // Once a word is missing, the stream has failed and every later read
    // leaves its default in place.
    args >> hash >> threads >> limit >> source >> limit_type;

    const std::string search = limit_type == "eval" ? "eval" : "go " + limit_type + " " + limit;

    std::vector<std::string> entries;
    if (source == "default") {
        if (bench_defaults.empty()) init_bench_defaults();
        entries = bench_defaults;
    } else if (source == "current") {
        entries.push_back(current_fen);
    } else {
        // A folder would read as a list without lines, and a pipe or a
        // device may never end or wait forever: only a regular file (through
        // a link too) is read.
        std::ifstream file;
        if (is_readable_regular_file(source)) file.open(source);
        if (!file.is_open()) fatal_exit("Unable to open file " + safe_echo(source));
        for (std::string line; std::getline(file, line);) {
            // Files written on Windows end their lines with "\r".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) entries.push_back(line);
        }
    }

    std::vector<std::string> commands = {"setoption name Threads value " + threads,
                                         "setoption name Hash value " + hash, "ucinewgame"};
    for (const std::string& e : entries) {
        if (e.find("setoption") != std::string::npos) {
            commands.push_back(e);
        } else {
            // Only the source "current" gives an empty entry, for a board that
            // is no valid position: it is not set up again as one, so that its
            // search is answered as "go" answers it.
            if (!e.empty()) commands.push_back("position fen " + e);
            commands.push_back(search);
        }
    }
    return commands;
}

}  // namespace Tavrek
