// The engine's "bench" command as a benchmark: the 48 default searches to a
// fixed depth, on one and on eight threads, with the embedded network and
// with the dense test network (whose inputs are not mostly zero). Reports
// the nodes per second that "bench" itself prints.
#include "shell/bench.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nnue/network.h"
#include "shell/bench_session.h"
#include "shell/options.h"

namespace Tavrek {
namespace {

// Loads the network the benchmark asks for; false when the dense one is absent.
bool use_network(bool dense) {
    static bool dense_loaded = false;
    if (dense == dense_loaded) return true;
    std::string image;
    if (dense) {
        std::ifstream file(VARKON_DENSE_NETWORK_PATH, std::ios::binary);
        if (!file) return false;
        std::ostringstream ss;
        ss << file.rdbuf();
        image = ss.str();
    } else {
        image.assign(reinterpret_cast<const char*>(Eval::NNUE::embedded_network_data()),
                     Eval::NNUE::embedded_network_size());
    }
    std::istringstream is(image);
    if (!Eval::NNUE::read_network(is)) return false;
    // The search checks that the network it runs on is the one "EvalFile" names.
    const std::string name = dense ? "dense-test.nnue" : "";
    option_by_name("EvalFile").current_value = name;
    Eval::NNUE::current_network_name = dense ? name : "nn-0000000000a0.nnue";
    dense_loaded = dense;
    return true;
}

void BM_BenchCommand(benchmark::State& state) {
    Testing::init_bench_engine();
    const int threads = int(state.range(0));
    const bool dense = state.range(1) != 0;
    if (!use_network(dense)) {
        state.SkipWithError("dense test network not built");
        return;
    }
    uint64_t nodes = 0;
    int64_t ms = 0;
    for (auto _ : state) {
        const Testing::BenchFigures f = Testing::run_bench_command("16 " + std::to_string(threads) + " 13");
        nodes += f.nodes;
        ms += f.ms;
    }
    state.counters["nodes"] = double(nodes) / double(state.iterations());
    state.counters["nodes/s"] = ms > 0 ? 1000.0 * double(nodes) / double(ms) : 0.0;
}
BENCHMARK(BM_BenchCommand)
    ->ArgNames({"threads", "dense"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavrek
