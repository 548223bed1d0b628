// Perft speed: nodes per second of bulk-counted perft, single-threaded.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "board/bitboard.h"
#include "board/perft.h"
#include "board/position.h"

namespace {

using namespace Tavrek;

// Fills the process-wide board tables on the first call only. Both benchmarks in this program come
// through here, and the tables have to be ready before a position is set up.
void init_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_bitboard_tables();
        init_position_keys();
    });
}

void run_perft(benchmark::State& state, const char* fen, int depth) {
    init_tables();
    // The position is handed a pointer into this list, so the list is declared first and outlives
    // it.
    StateList states(1);
    Position pos;
    pos.set_from_fen(fen, false, &states.back(), nullptr);
    uint64_t nodes = 0;
    for (auto _ : state) {
        const uint64_t n = perft_count(pos, depth);
        benchmark::DoNotOptimize(n);
        nodes += n;
    }
    // The total covers all iterations, so dividing gives the size of one tree: three passes of
    // 1,000 nodes add up to 3,000 and report 1,000.
    state.counters["nodes"] = double(nodes) / double(state.iterations());
    state.counters["nodes_per_second"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}

void BM_PerftStartPositionDepth6(benchmark::State& state) {
    run_perft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6);
}
BENCHMARK(BM_PerftStartPositionDepth6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerftKiwipeteDepth4(benchmark::State& state) {
    run_perft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4);
}
BENCHMARK(BM_PerftKiwipeteDepth4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
