// Network speed on the dense random network: evaluations after a quiet move
// (incremental update and forward pass), evaluations from scratch (refresh and
// forward pass); and the start-up load of the embedded network.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <iostream>

#include "board/bitboard.h"
#include "board/position.h"
#include "nnue/kernels.h"
#include "nnue/layer_stack.h"
#include "nnue/network.h"
#include "nnue/score.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

void init_board() {
    static const bool done = [] {
        init_bitboard_tables();
        init_position_keys();
        return true;
    }();
    (void)done;
}

bool load_dense_network() {
    static bool loaded = [] {
        std::ifstream file(VARKON_DENSE_NETWORK_PATH, std::ios::binary);
        allocate_network();
        return read_network(file);
    }();
    return loaded;
}

// A middle-game position and quiet moves of the side to move in it.
constexpr const char* FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
const Move QUIET_MOVES[] = {
    make_move(make_square(0, 1), make_square(0, 2)),  // a3
    make_move(make_square(3, 0), make_square(2, 1)),  // Qc2
    make_move(make_square(5, 0), make_square(4, 1)),  // Be2
    make_move(make_square(7, 1), make_square(7, 2)),  // h3
    make_move(make_square(0, 0), make_square(2, 0)),  // Rc1
};

// One game line per quiet move: the root, computed once, and the position
// after the move. Clearing the child's flags before each evaluation makes
// every evaluation an incremental update from the root plus a forward pass,
// without the cost of making the move.
struct QuietChild {
    StateList states{1};
    Position pos;
};

void BM_IncrementalEvaluation(benchmark::State& state) {
    if (!load_dense_network()) {
        state.SkipWithError("dense network not available");
        return;
    }
    init_board();
    std::deque<QuietChild> lines(std::size(QUIET_MOVES));
    for (size_t k = 0; k < lines.size(); ++k) {
        QuietChild& line = lines[k];
        line.pos.set_from_fen(FEN, false, &line.states.back(), nullptr);
        score_position(line.pos);
        line.states.emplace_back();
        line.pos.make_move(QUIET_MOVES[k], line.states.back());
    }
    size_t k = 0;
    for (auto _ : state) {
        Position& pos = lines[k++ % lines.size()].pos;
        pos.state()->accumulator.computed[WHITE] = pos.state()->accumulator.computed[BLACK] = false;
        benchmark::DoNotOptimize(score_position(pos));
    }
    state.counters["evals/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // How sparse the first layer's input is for this network and position.
    const Position& pos = lines[0].pos;
    alignas(64) uint8_t features[ACCUMULATOR_SIZE];
    transform_features(pos.state()->accumulator, pos.side_to_move(), features);
    uint16_t groups[NONZERO_LIST_SIZE];
    state.counters["nonzero groups"] = Kernels::find_nonzero_groups(features, groups);
}
BENCHMARK(BM_IncrementalEvaluation);

void BM_RefreshEvaluation(benchmark::State& state) {
    if (!load_dense_network()) {
        state.SkipWithError("dense network not available");
        return;
    }
    init_board();
    StateList states(1);
    Position pos;
    pos.set_from_fen(FEN, false, &states.back(), nullptr);
    for (auto _ : state) {
        pos.state()->accumulator.computed[WHITE] = pos.state()->accumulator.computed[BLACK] = false;
        benchmark::DoNotOptimize(score_position(pos));
    }
    state.counters["evals/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RefreshEvaluation);

// The start-up load: a fresh zero-filled allocation and the read of the
// embedded image.
void BM_LoadEmbeddedNetwork(benchmark::State& state) {
    for (auto _ : state) {
        current_network_name = "None";
        init("", "");
        if (current_network_name != DEFAULT_NETWORK_NAME)
            state.SkipWithError("embedded network did not load");
    }
}
BENCHMARK(BM_LoadEmbeddedNetwork)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
