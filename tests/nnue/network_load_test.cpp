// Start-up load, the network check and "export_net", on the real globals.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nnue/network.h"

using namespace Tavrek::Eval::NNUE;
namespace fs = std::filesystem;

namespace {

// An unreadable file comes back empty, which the dense-network test uses to decide whether to
// skip.
std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string embedded_image() {
    return std::string(reinterpret_cast<const char*>(embedded_network_data()), embedded_network_size());
}

// Runs each test in a temporary working directory and with no network loaded.
class NetworkLoad : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "varkon-nnue-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and tmpl holds the real name afterwards. If this fails, the test body is not
        // run.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        old_ = fs::current_path();
        fs::current_path(dir_);
        // These globals outlive a test, so a network loaded by an earlier one in the same process
        // would otherwise still appear to be loaded.
        current_network_name = "None";
        network_file_name.clear();
        network_description.clear();
    }
    void TearDown() override {
        // Leave the directory before deleting it, so the process is not left in one that no longer
        // exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

}  // namespace

TEST_F(NetworkLoad, DefaultNameLoadsEmbeddedNetworkNeverTheFile) {
    // A broken file of the default name in the working directory is not read.
    std::ofstream(DEFAULT_NETWORK_NAME) << "not a network";
    // An empty name selects the default network. The second argument is a directory and is passed
    // with its trailing slash.
    init("", dir_.string() + "/");
    EXPECT_EQ(current_network_name, DEFAULT_NETWORK_NAME);
    EXPECT_EQ(network_file_name, DEFAULT_NETWORK_NAME);
    EXPECT_FALSE(network_description.empty());

    testing::internal::CaptureStdout();
    verify_network("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string NNUE evaluation using nn-0000000000a0.nnue\n");
}

TEST_F(NetworkLoad, ExportWithoutNameWritesDefaultFileByteForByte) {
    init("", "");
    // Exporting without a name depends on the default network being current, so the rest is
    // pointless if this fails.
    ASSERT_EQ(current_network_name, DEFAULT_NETWORK_NAME);
    testing::internal::CaptureStdout();
    export_network("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Network saved successfully to nn-0000000000a0.nnue\n");
    EXPECT_TRUE(read_file(DEFAULT_NETWORK_NAME) == embedded_image());

    // Two words: the first names the file, the rest is ignored.
    testing::internal::CaptureStdout();
    // The leading blanks must not count as an empty name.
    export_network("  copy.nnue extra words");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Network saved successfully to copy.nnue\n");
    EXPECT_TRUE(read_file("copy.nnue") == embedded_image());
    EXPECT_FALSE(fs::exists("extra"));
}

TEST_F(NetworkLoad, NamedFileFromWorkingOrBinaryDirectory) {
    const std::string dense = read_file(VARKON_DENSE_NETWORK_PATH);
    if (dense.empty()) GTEST_SKIP() << "dense test network not built";
    fs::create_directory("bin");
    // The file exists only under bin, not in the working directory, so init can find it only
    // through the directory it is given.
    std::ofstream("bin/other.nnue", std::ios::binary) << dense;

    init("other.nnue", (dir_ / "bin").string() + "/");
    EXPECT_EQ(current_network_name, "other.nnue");

    // A network that is not the embedded one is saved only under a name.
    testing::internal::CaptureStdout();
    export_network("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to export a net. A non-embedded net can only be saved if the filename is specified\n");
    EXPECT_FALSE(fs::exists(DEFAULT_NETWORK_NAME));

    testing::internal::CaptureStdout();
    export_network("saved.nnue");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Network saved successfully to saved.nnue\n");
    // The saved copy has to match the file that was loaded, byte for byte, not the embedded image.
    EXPECT_TRUE(read_file("saved.nnue") == dense);
}

TEST_F(NetworkLoad, ExportFailures) {
    // No load attempt yet: nothing is written.
    testing::internal::CaptureStdout();
    // SetUp has reset the globals and init has not run, so even a usable file name must be
    // refused.
    export_network("never.nnue");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to export a net\n");

    init("", "");
    testing::internal::CaptureStdout();
    // The network is loaded this time; what fails is creating a file in a directory that does not
    // exist.
    export_network("no-such-directory/x.nnue");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to export a net\n");
}

TEST_F(NetworkLoad, MissingNetworkPrintsFiveErrorLinesAndExits) {
    // Neither the working directory nor the given one holds this file. A failed load does not end
    // the process by itself: the current name stays "None" while the requested name is kept for
    // the error text.
    init("missing.nnue", (dir_ / "nowhere").string() + "/");
    EXPECT_EQ(current_network_name, "None");
    EXPECT_EQ(network_file_name, "missing.nnue");

    const fs::path out = dir_ / "stdout.txt";
    // EXPECT_EXIT runs the block in a child process and matches only its stderr, so the child
    // sends stdout to a file that the parent reads afterwards. Code 3 marks a failed redirection
    // and cannot be mistaken for the expected 1.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
            verify_network("missing.nnue");
        },
        ::testing::ExitedWithCode(1), "");
    const std::string text = read_file(out);
    EXPECT_EQ(
        text,
        "info string ERROR: Network evaluation parameters compatible with the engine must be available.\n"
        "info string ERROR: The network file missing.nnue was not loaded successfully.\n"
        "info string ERROR: The UCI option EvalFile might need to specify the full path, including the "
        "directory name, to the network file.\n"
        "info string ERROR: The default net can be downloaded from: "
        "https://networks.example.org/api/nn/nn-0000000000a0.nnue\n"
        "info string ERROR: The engine will be terminated now.\n");
}

// This test does not use the fixture, as it needs neither a working directory nor the network
// globals.
TEST(NetworkMemory, UnobtainableBlocksEndTheProcessWithOneLine) {
#ifdef VARKON_SANITIZED
    GTEST_SKIP() << "address-space limits conflict with the sanitizer's shadow memory";
#else
    // The limit is set in the child, so the test process keeps its own. The first number in statm
    // is the program's total size in pages; the cap is that size in bytes plus 32 MiB. Code 3
    // means the limit could not be set and 0 that the allocation went through, and either one
    // fails the test. The message is a regular expression matched against stderr, hence the
    // escaped full stop.
    EXPECT_EXIT(
        {
            // Room for small allocations, far less than the 111 MB input
            // layer needs.
            unsigned long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = pages * uint64_t(sysconf(_SC_PAGESIZE)) + (32ull << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
            allocate_network();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Failed to allocate 111MB for the network input layer\\.");
#endif
}
