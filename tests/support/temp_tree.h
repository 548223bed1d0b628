// A test fixture that owns a fresh directory tree for fake system files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Tavrek::Test {

class TempTreeFixture : public ::testing::Test {
protected:
    explicit TempTreeFixture(const std::string& prefix) : prefix_(prefix) {}

    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                (prefix_ + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes a file below the root, creating its directories.
    void write(const std::string& relative, const std::string& content) {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    std::string root() const { return root_.string(); }
    // The full path of a name below the root.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

private:
    std::string prefix_;
    std::filesystem::path root_;
};

}  // namespace Tavrek::Test
