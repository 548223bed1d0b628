// The work of the command-line experience tools, on file names as the user
// gave them (opened through the store's resolved_path): rewriting a file
// compactly, merging files into one, and building experience from compact
// game records. Each prints its progress text and the store's lines under the
// output lock. Every rewrite is the store's full save, holding the file from
// its load on, so that nothing another engine appends meanwhile is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learning/compact_pgn.h"

namespace Tavrek::Experience {

// Loads the file into a store of its own and, when it loaded, rewrites it
// with one record per position and move (the old file kept as ".bak").
void defragment_file(const std::string& name);

// Loads the files in order into one store and writes the union to the first,
// the target. A file that is the target or an earlier file again (another
// name of the same file) is skipped, so no count is taken twice; a target
// that holds data it could not load is left as it is, and nothing is merged.
// The other files are only read, whatever their version, and are read
// before the target is held, so that the merge never waits for a lock while
// it holds one; what it prints is in the order of a load of each in turn.
void merge_files(const std::vector<std::string>& names);

// How a byte count is shown in the progress line.
using ByteSizeText = std::string (*)(uint64_t bytes);

// Appends the records of the accepted games of the input (a compact game
// record file) to the output experience file through a 16 MiB buffer,
// printing a progress line at every flush and at the end, then rewrites the
// output compactly. The output may not be the input; a version-1 output is
// rewritten as version 2 before anything is appended to it, and takes
// nothing when that rewrite fails.
void convert_compact_pgn(const std::string& input, const std::string& output,
                         const CompactPgnSettings& settings, ByteSizeText size_text);

}  // namespace Tavrek::Experience
