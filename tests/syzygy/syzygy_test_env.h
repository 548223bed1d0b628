// Shared set-up of the tablebase tests: the board tables, and registering
// the tables of a folder without the count line reaching the test's output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/board_test_env.h"
#include "support/test_data.h"
#include "syzygy/registry.h"

namespace Tavrek::Testing {

// Every 3- and 4-piece table, kept in the repository.
inline std::string repo_tables() { return Tavrek::Test::repo_data("syzygy"); }
// The same plus seven 5-piece tables; may be absent.
inline std::string shared_tables() { return Tavrek::Test::shared_data("syzygy"); }
inline bool shared_tables_present() { return std::filesystem::exists(shared_tables() + "/KRPvKR.rtbw"); }

// Registers the tables of a ";"-separated folder list; returns the count line.
inline std::string load_tables(const std::string& paths) {
    init_board_tables();
    ::testing::internal::CaptureStdout();
    Syzygy::reload(paths);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace Tavrek::Testing
