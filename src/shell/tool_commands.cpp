/*
 * Checks the arguments of each experience tool, turns file names into paths and passes the work to
 * the Experience functions. Every command first waits for the engine's own store to finish
 * loading, even when its arguments then turn out to be wrong. File names go through the path
 * helpers here, so the tools receive names already unquoted and resolved.
 */
#include "shell/tool_commands.h"

#include <cstdint>

#include "learning/experience_store.h"
#include "learning/experience_tools.h"
#include "platform/output_lock.h"
#include "shell/program_paths.h"
#include "shell/system_info.h"

namespace Tavrek {

namespace {

// The engine's own store may still be loading its file, which can be the
// one a tool is about to rewrite.
void wait_for_engine_store() { Experience::wait_for_store_load(); }

// Quotes come off first, because otherwise engine_directory would be joined in front of the
// opening quote.
std::string experience_path(const std::string& argument) { return resolve_engine_path(unquote(argument)); }

}  // namespace

void defragment_experience_file(const std::vector<std::string>& arguments) {
    wait_for_engine_store();
    if (arguments.size() != 1) {
        print_info("Error : Incorrect defrag command");
        print_info("Syntax: defrag [filename]");
        return;
    }
    Experience::defragment_file(experience_path(arguments[0]));
}

void merge_experience_files(const std::vector<std::string>& arguments) {
    wait_for_engine_store();
    if (arguments.size() < 2) {
        print_info("Error : Incorrect merge command");
        print_info("Syntax: merge <filename> <filename1> [filename2] ... [filenameX]");
        print_info(
            "The first <filename> is also the target experience file which will contain all the merged data");
        print_info("The files <filename1> ... <filenameX> are the other experience files to be merged");
        return;
    }
    std::vector<std::string> names;
    // The order is kept, since the first name is the merge target.
    for (const std::string& a : arguments) names.push_back(experience_path(a));
    Experience::merge_files(names);
}

void convert_compact_pgn_files(const std::vector<std::string>& arguments) {
    wait_for_engine_store();
    if (arguments.size() < 2) {
        print_line("Expecting at least 2 arguments, received: " + std::to_string(arguments.size()));
        return;
    }
    // Takes the optional settings at indices 2 to 5 and ignores later arguments. With exactly two
    // arguments the range is empty; the count check above keeps its start within the vector.
    const std::vector<std::string> settings(arguments.begin() + 2,
                                            arguments.begin() + std::min<size_t>(arguments.size(), 6));
    // The records file is only unquoted, so a plain name is not moved to engine_directory as the
    // experience file's name is.
    Experience::convert_compact_pgn(unquote(arguments[0]), experience_path(arguments[1]),
                                    Experience::compact_pgn_settings(settings),
                                    [](uint64_t bytes) { return format_byte_size(bytes, 2); });
}

}  // namespace Tavrek
