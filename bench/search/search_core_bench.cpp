// Speed of the search core on one thread: the move picker over a middlegame
// position, table probes and stores, and fixed-depth searches (nodes/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "nnue/network.h"
#include "search/movepick.h"
#include "search/search.h"
#include "search/search_driver.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/worker_pool.h"

namespace Tavrek {
namespace {

// Besides the board tables this sets up the evaluation network, once per process, so that its cost
// stays out of the timed loops. Each benchmark calls it first because any of them may be the only
// one selected.
void init_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_bitboard_tables();
        init_position_keys();
        Eval::NNUE::init("", "");
    });
}

constexpr const char* MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void BM_MovePickerAllMoves(benchmark::State& state) {
    init_tables();
    auto history = std::make_unique<HistoryTables>();
    history->clear();
    const PieceSquareHistory* cont[6];
    // There are no earlier moves to take history from, so all six pointers go to the sentinel
    // table instead of staying uninitialised.
    for (auto& c : cont) c = history->sentinel();
    StateList states(1);
    Position pos;
    pos.set_from_fen(MIDDLEGAME, false, &states.back(), nullptr);
    const Move killers[2] = {MOVE_NONE, MOVE_NONE};
    int64_t moves = 0;
    for (auto _ : state) {
        // A picker is used up once next_move returns a move that tests false, so each iteration
        // builds a new one and its construction is part of the timing.
        MoveSelector picker(pos, MOVE_NONE, 8, *history, cont, MOVE_NONE, killers);
        while (const Move m = picker.next_move(false)) {
            benchmark::DoNotOptimize(m);
            ++moves;
        }
    }
    state.counters["moves/s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovePickerAllMoves);

void BM_TableProbeStore(benchmark::State& state) {
    init_tables();
    transposition_table.resize(64, 1);
    // State of an inline xorshift generator. It must not be zero, because the shifts and xors
    // would then yield zero forever. The fixed start gives the same key sequence in every run.
    uint64_t s = 0x9E3779B97F4A7C15ULL;
    for (auto _ : state) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        // The multiplication scrambles only the key; the state s carries on without it.
        const Key key = s * 0x2545F4914F6CDD1DULL;
        auto [slot, found] = transposition_table.probe(key);
        benchmark::DoNotOptimize(found);
        // Stores whether or not the key was found, into the slot the probe just returned for this
        // same key.
        slot->store(key, 17, false, BOUND_LOWER, 8, MOVE_NONE, 3);
    }
}
BENCHMARK(BM_TableProbeStore);

// Iterations 1..depth with a full window from the given position, each run
// from an empty table and fresh histories.
void BM_FixedDepthSearch(benchmark::State& state, const char* fen, int depth) {
    init_tables();
    // The pool must have its one worker before the loop resets the game and searches. It is shared
    // by the whole process, so the function shrinks it to zero workers at the end and each
    // captured case sets it up again.
    worker_pool.resize(1, 64);
    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Testing::fresh_game();
        state.ResumeTiming();
        nodes += Testing::search_fixed_depth(fen, depth).nodes;
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
    // The same in every build: the three builds must search the same tree.
    state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kAvgIterations);
    worker_pool.resize(0, 1);
}
BENCHMARK_CAPTURE(BM_FixedDepthSearch, startpos_d14,
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 14)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FixedDepthSearch, middlegame_d13, MIDDLEGAME, 13)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FixedDepthSearch, endgame_d16, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavrek

BENCHMARK_MAIN();
