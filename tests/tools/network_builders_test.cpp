// The default network as the build-time writer produces it: the file it
// writes is the one embedded in the program, and it values material in the
// search's units without a large complexity term.
#include "network_builders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "board/position.h"
#include "nnue/board_setup.h"
#include "nnue/network.h"
#include "nnue/score.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

// Builds the default network into blocks of its own, writes it as the build
// does and loads what was written as the current network.
class BuiltNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Tavrek::Test::init_board_tables();
        NetworkView view{static_cast<InputLayer*>(std::aligned_alloc(64, sizeof(InputLayer))), {}};
        std::memset(static_cast<void*>(view.input), 0, sizeof(InputLayer));
        for (auto& s : view.stacks) {
            s = static_cast<LayerStack*>(std::aligned_alloc(64, sizeof(LayerStack)));
            std::memset(static_cast<void*>(s), 0, sizeof(LayerStack));
        }
        std::ostringstream os;
        const bool written = write_network_to(os, view, Tools::build_default_network(view));
        std::free(view.input);
        for (auto* s : view.stacks) std::free(s);
        ASSERT_TRUE(written);
        image_ = os.str();

        allocate_network();
        std::istringstream is(image_);
        ASSERT_TRUE(read_network(is));
        current_network_name = "built";
    }
    static void TearDownTestSuite() { image_.clear(); }

    static inline std::string image_;
};

struct Odds {
    const char* fen;
    int32_t material;  // the side to move's edge, by piece_value
};

}  // namespace

TEST_F(BuiltNetwork, WrittenFileIsTheEmbeddedNetwork) {
    const std::string embedded(reinterpret_cast<const char*>(embedded_network_data()),
                               embedded_network_size());
    EXPECT_TRUE(image_ == embedded) << "the embedded network is not what the builder writes";
}

TEST_F(BuiltNetwork, MaterialOddsAreWorthTheirPieceValues) {
    const Odds cases[] = {
        {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", piece_value[PAWN]},
        {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -piece_value[PAWN]},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", -piece_value[KNIGHT]},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR b KQkq - 0 1", piece_value[KNIGHT]},
        {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", piece_value[KNIGHT]},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", piece_value[QUEEN]},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -piece_value[QUEEN]},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", -piece_value[QUEEN]},
        // The same edges late in the game, where the network's buckets differ.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", piece_value[KNIGHT]},
        {"4k3/pp6/8/8/8/8/PP6/3QK3 b - - 0 1", -piece_value[QUEEN]},
    };
    for (const Odds& c : cases) {
        StateList states(1);
        Position pos;
        pos.set_from_fen(c.fen, false, &states.back(), nullptr);
        int32_t complexity = -1;
        const int32_t v = score_position(pos, &complexity);
        const int32_t lo = c.material > 0 ? c.material * 8 / 10 : c.material * 12 / 10;
        const int32_t hi = c.material > 0 ? c.material * 12 / 10 : c.material * 8 / 10;
        EXPECT_GE(v, lo) << c.fen;
        EXPECT_LE(v, hi) << c.fen;
        // Carried by both terms alike, a plain edge leaves the complexity
        // term small; a network of PSQT terms alone makes it about |v|.
        EXPECT_GE(complexity, 0) << c.fen;
        EXPECT_LE(complexity, std::abs(c.material) / 8) << c.fen;
    }
}
