// "export_net" through the real executable: the embedded default network
// comes back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "nnue/network.h"
#include "support/engine_process.h"

using namespace Tavrek;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing export shows up
// as a failed comparison with the image.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ExportNetE2E, DefaultNetworkAndNamedCopy) {
    Tavrek::Test::EngineProcess engine;
    engine.send("export_net");
    std::string line;
    ASSERT_TRUE(engine.wait_for("Network saved", &line));
    EXPECT_EQ(line, "Network saved successfully to nn-0000000000a0.nnue");
    engine.send("export_net copy.nnue ignored");
    ASSERT_TRUE(engine.wait_for("Network saved", &line));
    EXPECT_EQ(line, "Network saved successfully to copy.nnue");
    // The engine must have exited before the files are read, so that nothing is still being
    // written.
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);

    // The expected bytes come from the network linked into this test binary.
    const std::string image(reinterpret_cast<const char*>(Eval::NNUE::embedded_network_data()),
                            Eval::NNUE::embedded_network_size());
    const std::filesystem::path dir = engine.workdir();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images in full.
    EXPECT_TRUE(read_file(dir / "nn-0000000000a0.nnue") == image);
    EXPECT_TRUE(read_file(dir / "copy.nnue") == image);
    EXPECT_FALSE(std::filesystem::exists(dir / "ignored"));
}
