// The engine set up for "bench" inside one process (benchmarks and tests),
// and one run of the command with the figures of its report.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "nnue/network.h"
#include "search/worker_pool.h"
#include "shell/bench.h"
#include "shell/command_input.h"
#include "shell/command_loop.h"
#include "shell/options.h"

namespace Tavrek::Testing {

// Options, board tables, the embedded network and one search thread.
inline void init_bench_engine() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_option_table();
        init_bitboard_tables();
        init_position_keys();
        init_bench_defaults();
        Eval::NNUE::init("", "");
        worker_pool.resize(1, 16);
        new_game_reset("");
        wait_for_search_idle = wait_for_idle_search;
    });
}

struct BenchFigures {
    uint64_t nodes = 0;
    int64_t ms = 0;
};

// "bench" with the given words from the start position; its output is
// swallowed, the report's node count and time are returned.
inline BenchFigures run_bench_command(const std::string& words) {
    auto states = std::make_unique<StateList>(1);
    Position pos;
    pos.set_from_fen(START_FEN, false, &states->back(), worker_pool.main());
    std::ostringstream out, err;
    std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
    std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
    std::istringstream args(words);
    bool position_set = true;
    run_benchmark(pos, args, states, position_set);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    const std::string report = err.str();
    auto field = [&](const std::string& key) {
        const auto p = report.find(key);
        return p == std::string::npos ? 0ULL : std::stoull(report.substr(p + key.size()));
    };
    return {field("\nNodes searched  : "), int64_t(field("\nTotal time (ms) : "))};
}

}  // namespace Tavrek::Testing
