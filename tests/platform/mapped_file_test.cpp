// Read-only whole-file mappings: what opens, and what a view holds.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cerrno>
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
