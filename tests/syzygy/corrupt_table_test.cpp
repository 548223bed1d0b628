// Damaged table files that pass the size and magic checks: a probe never
// reads outside the mapping, the damage is reported once, the table then
// counts as absent and every other table goes on working.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/random.h"
#include "support/temp_tree.h"
#include "syzygy/probe.h"
#include "syzygy/random_positions.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek::Testing {
namespace {

using namespace Syzygy;

#ifdef VARKON_SANITIZED
constexpr int MUTATION_ROUNDS = 40;
#else
constexpr int MUTATION_ROUNDS = 200;
#endif

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

struct ProbeRun {
    int messages = 0;  // "Corrupted table in file" lines naming the damaged file
    int failed = 0;    // probes of the damaged material that failed
    bool others_work = false;
};

class CorruptTables : public Test::TempTreeFixture {
protected:
    CorruptTables() : TempTreeFixture("varkon_tb_corrupt_") {}
    void TearDown() override {
        load_tables("");
        TempTreeFixture::TearDown();
    }

    // Registers `bytes` as the file `name` in front of the real tables, then
    // probes positions of its material and one position of another.
    ProbeRun probe_with(const std::string& name, const std::string& bytes) {
        // One folder, the damaged file among links to the real ones: each
        // round registers every table again.
        const std::string dir = root() + "/tables";
        const std::string path = dir + "/" + name;
        if (!std::filesystem::exists(dir)) {
            std::filesystem::create_directories(dir);
            for (const auto& entry : std::filesystem::directory_iterator(repo_tables()))
                std::filesystem::create_symlink(entry.path(), dir + "/" + entry.path().filename().string());
        }
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        load_tables(dir);

        ProbeRun run;
        ::testing::internal::CaptureStderr();
        RandomPositions positions(name.substr(0, name.find('.')), 0x5EED);
        for (int i = 0; i < 40; ++i) {
            TestPosition tp(positions.next());
            TBProbeStatus ws = PROBE_OK, ds = PROBE_OK;
            wdl_score(tp.pos, &ws);
            dtz_score(tp.pos, &ds);
            run.failed += (ws == PROBE_FAILED) + (ds == PROBE_FAILED);
        }
        TestPosition other("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1");
        TBProbeStatus ws = PROBE_OK, ds = PROBE_OK;
        run.others_work = wdl_score(other.pos, &ws) == WDL_WIN && ws == PROBE_OK &&
                          dtz_score(other.pos, &ds) > 0 && ds != PROBE_FAILED;
        const std::string err = ::testing::internal::GetCapturedStderr();
        run.messages = int(count(err, "Corrupted table in file " + path + "\n"));
        std::filesystem::remove(path);
        std::filesystem::create_symlink(repo_tables() + "/" + name, path);
        EXPECT_EQ(count(err, "\n"), size_t(run.messages)) << err;
        return run;
    }

    // The damage is found: one message, failed probes, the rest unharmed.
    void expect_found(const std::string& name, const std::string& bytes, const std::string& what) {
        SCOPED_TRACE(name + ": " + what);
        const ProbeRun run = probe_with(name, bytes);
        EXPECT_EQ(run.messages, 1);
        EXPECT_GT(run.failed, 0);
        EXPECT_TRUE(run.others_work);
    }
};

const char* const TABLES[] = {"KRPvK.rtbw", "KRPvK.rtbz", "KBNvK.rtbz", "KPvKP.rtbw", "KRvKN.rtbw"};

TEST_F(CorruptTables, WrongMagicAndShortFiles) {
    for (const char* name : TABLES) {
        const std::string real = read_file(repo_tables() + "/" + name);
        ASSERT_GT(real.size(), 80u) << name;
        std::string bytes = real;
        bytes[1] = char(bytes[1] ^ 0x40);
        expect_found(name, bytes, "wrong magic");
        expect_found(name, real.substr(0, 80), "80 bytes");
    }
}

TEST_F(CorruptTables, TruncatedAtManyOffsets) {
    for (const char* name : TABLES) {
        const std::string real = read_file(repo_tables() + "/" + name);
        // Sizes of 16 modulo 64 pass the size check; the layout must not.
        const size_t steps = real.size() / 64;
        for (size_t k = 1; k < steps; k += std::max<size_t>(1, steps / 12))
            expect_found(name, real.substr(0, 16 + 64 * k), "truncated to " + std::to_string(16 + 64 * k));
    }
}

TEST_F(CorruptTables, HeaderBytesFlipped) {
    for (const char* name : TABLES) {
        const std::string real = read_file(repo_tables() + "/" + name);
        for (size_t offset = 4; offset < 64; ++offset) {
            SCOPED_TRACE(std::string(name) + ": byte " + std::to_string(offset) + " flipped");
            std::string bytes = real;
            bytes[offset] = char(bytes[offset] ^ 0xFF);
            const ProbeRun run = probe_with(name, bytes);
            EXPECT_LE(run.messages, 1);
            EXPECT_TRUE(run.others_work);
        }
    }
}

// Random damage anywhere in the file, most of it near the header where the
// layout lives; under the sanitizers every read is checked.
TEST_F(CorruptTables, SeededRandomMutations) {
    Xorshift64Star rng(0xC0FFEE);
    for (int round = 0; round < MUTATION_ROUNDS; ++round) {
        const char* name = TABLES[rng.next() % std::size(TABLES)];
        std::string bytes = read_file(repo_tables() + "/" + name);
        const int changes = 1 + int(rng.next() % 16);
        for (int i = 0; i < changes; ++i) {
            const size_t span = rng.next() % 2 ? std::min<size_t>(bytes.size(), 512) : bytes.size();
            const size_t at = 4 + rng.next() % (span - 4);
            bytes[at] = char(rng.next());
        }
        SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
        const ProbeRun run = probe_with(name, bytes);
        EXPECT_LE(run.messages, 1);
        EXPECT_TRUE(run.others_work);
    }
}

}  // namespace
}  // namespace Tavrek::Testing
