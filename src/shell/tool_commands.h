// The experience tools of argument mode: "defrag", "merge" and
// "convert_compact_pgn", each given the program's arguments after its word.
// Wrong argument counts print the tool's usage lines and do nothing else.
#pragma once

#include <string>
#include <vector>

namespace Tavrek {

// defrag FILE
void defragment_experience_file(const std::vector<std::string>& arguments);
// merge TARGET FILE...
void merge_experience_files(const std::vector<std::string>& arguments);
// convert_compact_pgn RECORDS EXPERIENCE [max ply] [max value] [min depth] [max depth]
void convert_compact_pgn_files(const std::vector<std::string>& arguments);

}  // namespace Tavrek
