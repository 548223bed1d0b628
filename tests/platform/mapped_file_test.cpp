// Read-only whole-file mappings: what opens, and what a view holds.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace Tavrek {
namespace {

class MappedFile : public Test::TempTreeFixture {
protected:
    MappedFile() : TempTreeFixture("varkon_mapped_file_") {}
};

TEST_F(MappedFile, ViewHoldsTheFileBytes) {
    write("table.bin", "tablebase bytes");
    const std::string path = root() + "/table.bin";
    EXPECT_TRUE(is_readable_regular_file(path));
    FileView view;
    {
        const MappableFile file(path);
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(file.size(), 15u);
        int error = -1;
        view = file.map(error);
        EXPECT_EQ(error, 0);
    }
    // The view outlives the file it came from.
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), view.size), "tablebase bytes");
    unmap_view(view);
    EXPECT_EQ(view.data, nullptr);
    unmap_view(view);
}

TEST_F(MappedFile, OnlyRegularFilesOpen) {
    std::filesystem::create_directories(root() + "/folder.bin");
    for (const std::string name : {"/folder.bin", "/missing.bin"}) {
        EXPECT_FALSE(is_readable_regular_file(root() + name)) << name;
        EXPECT_FALSE(MappableFile(root() + name).is_open()) << name;
    }
}

// Only catches a hang: the checks below answer at once.
constexpr unsigned PIPE_HANG_LIMIT_SECONDS = 30;

// Opening a named pipe for reading waits for a writer; neither check may
// wait, and neither counts the pipe as a file. The checks run in a child
// that an alarm ends should one of them block.
TEST_F(MappedFile, NamedPipeIsNoFileAndNothingWaits) {
    const std::string pipe = root() + "/pipe.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(PIPE_HANG_LIMIT_SECONDS);
            const bool refused = !is_readable_regular_file(pipe) && !MappableFile(pipe).is_open();
            std::_Exit(refused ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MappedFile, EmptyFileHasNothingToMap) {
    write("empty.bin", "");
    const MappableFile file(root() + "/empty.bin");
    ASSERT_TRUE(file.is_open());
    int error = 0;
    EXPECT_EQ(file.map(error).data, nullptr);
    EXPECT_EQ(error, EINVAL);
}

}  // namespace
}  // namespace Tavrek
