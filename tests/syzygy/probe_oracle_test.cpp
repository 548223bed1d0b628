// WDL and DTZ of real tables against values computed by an independent
// library: every 3- and 4-piece case from the repository, the 5-piece cases
// when the shared tables are there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "syzygy/probe.h"
#include "syzygy/syzygy_test_env.h"

namespace Tavrek::Testing {
namespace {

// Replays recorded positions through the WDL and DTZ probes and compares the answers with the
// recorded ones. A case file is parsed into records, which are filtered by piece count, probed and
// counted. The tests then demand a minimum count, so a file that yields no cases fails instead of
// passing unnoticed. Tables have to be registered before the cases are checked.
struct OracleCase {
    std::string fen;
    int wdl, dtz;
};

std::vector<OracleCase> read_oracle(const std::string& path) {
    std::vector<OracleCase> cases;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ss(line);
        OracleCase c;
        std::string wdl, dtz;
        // A line with fewer than three fields is dropped, and a file that cannot be opened gives
        // an empty list; a value that does not start with a number makes stoi throw.
        if (std::getline(ss, c.fen, ';') && std::getline(ss, wdl, ';') && std::getline(ss, dtz, ';')) {
            c.wdl = std::stoi(wdl);
            c.dtz = std::stoi(dtz);
            cases.push_back(c);
        }
    }
    return cases;
}

int piece_count(const std::string& fen) {
    int n = 0;
    // Letters before the first space are the pieces, kings included: k7/8/1K6/8/8/8/7Q/8 gives 3.
    for (char ch : fen.substr(0, fen.find(' '))) n += std::isalpha(static_cast<unsigned char>(ch)) != 0;
    return n;
}

// Checks every case (every stride-th one under the sanitizers) and returns
// how many were checked.
int check_cases(const std::vector<OracleCase>& cases, int min_pieces) {
#ifdef VARKON_SANITIZED
    constexpr size_t stride = 7;
#else
    constexpr size_t stride = 1;
#endif
    int checked = 0;
    for (size_t i = 0; i < cases.size(); i += stride) {
        const OracleCase& c = cases[i];
        if (piece_count(c.fen) < min_pieces) continue;
        TestPosition tp(c.fen);
        Syzygy::TBProbeStatus wdl_status = Syzygy::PROBE_OK, dtz_status = Syzygy::PROBE_OK;
        const int wdl = Syzygy::wdl_score(tp.pos, &wdl_status);
        const int dtz = Syzygy::dtz_score(tp.pos, &dtz_status);
        EXPECT_NE(wdl_status, Syzygy::PROBE_FAILED) << c.fen;
        EXPECT_NE(dtz_status, Syzygy::PROBE_FAILED) << c.fen;
        EXPECT_EQ(wdl, c.wdl) << c.fen;
        EXPECT_EQ(dtz, c.dtz) << c.fen;
        // Both probes have run on this one position by now; the recorded FEN must be spelled
        // exactly as to_fen writes it, counters included.
        EXPECT_EQ(tp.pos.to_fen(), c.fen) << "position not restored";
        ++checked;
    }
    return checked;
}

TEST(ProbeOracle, ThreeAndFourPieces) {
    load_tables(repo_tables());
    const auto cases = read_oracle(Tavrek::Test::repo_data("oracles/syzygy-probes-3-4.csv"));
    ASSERT_GT(cases.size(), 1000u);
    // Even with a stride of 7, 1001 cases leave 143 to check if none is filtered out.
    EXPECT_GT(check_cases(cases, 3), 100);
}

TEST(ProbeOracle, FivePieces) {
    if (!shared_tables_present()) GTEST_SKIP() << "shared 5-piece tables absent: " << shared_tables();
    load_tables(shared_tables());
    const auto cases = read_oracle(Tavrek::Test::shared_data("oracles/syzygy-probes.csv"));
    EXPECT_GT(check_cases(cases, 5), 40);
}

}  // namespace
}  // namespace Tavrek::Testing
