// Opening-book speed on the real book of about 93,000 entries: loading the
// whole file, and probing positions that are in the book and one that is not.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "learning/polyglot_book.h"

namespace {

using namespace Tavrek;

const std::string BOOK_FILE = std::string(VARKON_DATA_DIR) + "/books/performance.bin";

void init_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_bitboard_tables();
        init_position_keys();
    });
}

// Loads the book with its "info string" line kept off the benchmark's report.
bool load(PolyglotBook& book) {
    // The sink stays alive until the old buffer is back in place; otherwise std::cout would be
    // left pointing at a destroyed buffer.
    std::ostringstream sink;
    std::streambuf* const report = std::cout.rdbuf(sink.rdbuf());
    book.init(BOOK_FILE);
    std::cout.rdbuf(report);
    return book.enabled();
}

void BM_LoadPerformanceBook(benchmark::State& state) {
    if (!std::filesystem::exists(BOOK_FILE)) return state.SkipWithError("performance.bin not found");
    // One book object serves all iterations, so each load after the first calls init on a book
    // that has been loaded before. No position is set up here, so the board tables are not needed.
    PolyglotBook book;
    for (auto _ : state) benchmark::DoNotOptimize(load(book));
    state.counters["entries"] = book.entry_count();
}

void run_probe(benchmark::State& state, const char* fen, bool pick_best) {
    // Checked ahead of the statics below, so a missing file ends the run before a failed load can
    // be recorded in them.
    if (!std::filesystem::exists(BOOK_FILE)) return state.SkipWithError("performance.bin not found");
    init_tables();
    // The first probe benchmark to get here loads the book, outside the timed loop, and later ones
    // reuse it. The outcome is kept as well: after one failed load the other probe benchmarks are
    // skipped without a new attempt.
    static PolyglotBook book;
    static const bool loaded = load(book);
    if (!loaded) return state.SkipWithError("performance.bin did not load");
    StateList states(1);
    Position pos;
    pos.set_from_fen(fen, false, &states.back(), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(book.probe(pos, pick_best));
}

void BM_ProbeStartPositionWeighted(benchmark::State& state) {
    run_probe(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
}

void BM_ProbeStartPositionBest(benchmark::State& state) {
    run_probe(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true);
}

void BM_ProbeOutOfBook(benchmark::State& state) {
    run_probe(state, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false);
}

}  // namespace

BENCHMARK(BM_LoadPerformanceBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeStartPositionWeighted);
BENCHMARK(BM_ProbeStartPositionBest);
BENCHMARK(BM_ProbeOutOfBook);
