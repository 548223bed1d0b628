// Where tests find their inputs. Small real inputs live in the repository
// (tests/data), so a fresh clone tests itself; large ones (5-piece tables,
// the big book) are read from the shared data folder, which may be absent.
#pragma once

#include <string>

namespace Tavrek::Test {

inline std::string repo_data(const std::string& relative) {
    return std::string(VARKON_TEST_DATA_DIR) + "/" + relative;
}

inline std::string shared_data(const std::string& relative) {
    return std::string(VARKON_DATA_DIR) + "/" + relative;
}

}  // namespace Tavrek::Test
