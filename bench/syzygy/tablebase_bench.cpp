// Tablebase speed: WDL probes of random positions of every ending the data
// folder covers (3 to 5 pieces), on one thread; and the "bench" command with
// and without "SyzygyPath", whose nodes per second should hardly differ.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/bench_session.h"
#include "shell/options.h"
#include "syzygy/probe.h"
#include "syzygy/random_positions.h"
#include "syzygy/registry.h"

namespace Tavrek {
namespace {

// The shared data folder when it is there (with the 5-piece tables), else
// the repository's 3- and 4-piece tables.
std::string table_folder() {
    const std::string shared = std::string(VARKON_DATA_DIR) + "/syzygy";
    return std::filesystem::exists(shared + "/KRPvKR.rtbw") ? shared
                                                            : std::string(VARKON_TEST_DATA_DIR) + "/syzygy";
}

struct ProbePositions {
    std::vector<std::unique_ptr<PositionState>> states;
    std::vector<Position> positions;
};

// Random positions, the same number of each ending, shuffled together.
const ProbePositions& probe_positions() {
    static ProbePositions set;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::string> fens;
        for (const auto& entry : std::filesystem::directory_iterator(table_folder())) {
            if (entry.path().extension() != ".rtbw") continue;
            Testing::RandomPositions random(entry.path().stem().string(), 0xBE7C4);
            for (int i = 0; i < 2000; ++i) fens.push_back(random.next());
        }
        Xorshift64Star rng(7);
        for (size_t i = fens.size(); i > 1; --i) std::swap(fens[i - 1], fens[rng.next() % i]);
        set.positions.resize(fens.size());
        for (size_t i = 0; i < fens.size(); ++i) {
            set.states.push_back(std::make_unique<PositionState>());
            set.positions[i].set_from_fen(fens[i], false, set.states.back().get(), nullptr);
        }
    });
    return set;
}

void BM_WdlProbe(benchmark::State& state) {
    Testing::init_bench_engine();
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    Syzygy::reload(table_folder());
    std::cout.rdbuf(old);
    ProbePositions& set = const_cast<ProbePositions&>(probe_positions());
    // One pass maps every table, so that the timing sees mapped files.
    for (Position& pos : set.positions) {
        Syzygy::TBProbeStatus status = Syzygy::PROBE_OK;
        Syzygy::wdl_score(pos, &status);
    }
    size_t i = 0, failed = 0;
    for (auto _ : state) {
        Syzygy::TBProbeStatus status = Syzygy::PROBE_OK;
        benchmark::DoNotOptimize(Syzygy::wdl_score(set.positions[i], &status));
        failed += status == Syzygy::PROBE_FAILED;
        if (++i == set.positions.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["failed"] = double(failed);
    state.SetLabel(table_folder());
}
BENCHMARK(BM_WdlProbe)->MinTime(2.0);

// The default "bench" (one thread, depth 13) with "SyzygyPath" set to the
// table folder or left empty; reports the nodes per second it prints.
void BM_BenchCommand(benchmark::State& state) {
    Testing::init_bench_engine();
    const bool with_tables = state.range(0) != 0;
    option_by_name("SyzygyPath").current_value = with_tables ? table_folder() : "<empty>";
    uint64_t nodes = 0;
    int64_t ms = 0;
    for (auto _ : state) {
        const Testing::BenchFigures f = Testing::run_bench_command("16 1 13");
        nodes += f.nodes;
        ms += f.ms;
    }
    option_by_name("SyzygyPath").current_value = "<empty>";
    state.counters["nodes"] = double(nodes) / double(state.iterations());
    state.counters["nodes/s"] = ms > 0 ? 1000.0 * double(nodes) / double(ms) : 0.0;
}
BENCHMARK(BM_BenchCommand)
    ->ArgName("tables")
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavrek
