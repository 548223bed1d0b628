// Perft against counts computed by an independent library.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_test_env.h"
#include "board/perft.h"

namespace Tavrek::Testing {
namespace {

struct PerftCase {
    std::string fen;
    bool chess960;
    int depth;
    uint64_t nodes;
};

// Lines "FEN;std|960;depth;nodes".
std::vector<PerftCase> read_cases(const std::string& name) {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(VARKON_DATA_DIR) + "/oracles/" + name);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string fen, kind, depth, nodes;
        if (std::getline(ss, fen, ';') && std::getline(ss, kind, ';') && std::getline(ss, depth, ';') &&
            std::getline(ss, nodes))
            cases.push_back({fen, kind == "960", std::stoi(depth), std::stoull(nodes)});
    }
    return cases;
}

uint64_t perft(Position& pos, int depth) {
    // perft_root prints; the count below the root gives the same total.
    if (depth <= 1)
        return perft_root(pos, depth);
    return perft_count(pos, depth);
}

void run_file(const std::string& name, uint64_t max_nodes) {
    const auto cases = read_cases(name);
    if (cases.empty())
        GTEST_SKIP() << "oracle file " << name << " not found";
    int run = 0;
    for (const PerftCase& c : cases) {
        if (c.nodes > max_nodes)
            continue;
        TestPosition tp(c.fen, c.chess960);
        EXPECT_EQ(perft(tp.pos, c.depth), c.nodes) << c.fen << " depth " << c.depth;
        EXPECT_EQ(tp.pos.to_fen(), TestPosition(c.fen, c.chess960).pos.to_fen()) << "position changed";
        ++run;
    }
    EXPECT_GT(run, 0);
}

TEST(Perft, RandomGamePositions) { run_file("perft.csv", UINT64_MAX); }

TEST(Perft, Chess960Positions) { run_file("perft960.csv", UINT64_MAX); }

TEST(Perft, ShallowClassicPositions) { run_file("perft-deep.csv", 5'000'000); }

TEST(Perft, DeepClassicPositions) {
#ifdef VARKON_SANITIZED
    GTEST_SKIP() << "deep perft is too slow under sanitizers";
#endif
    run_file("perft-deep.csv", UINT64_MAX);
}

}  // namespace
}  // namespace Tavrek::Testing
