// The experience tools on large inputs: a merge of two files of a million
// records each, the defragmentation of what it wrote, and the conversion of
// compact game records (in game-record moves per second, the file reading,
// the appends and the closing defragmentation included). Files live in a
// temporary folder of their own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/bitboard.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/random.h"
#include "learning/experience_bench_support.h"
#include "learning/experience_reader.h"
#include "learning/experience_tools.h"

namespace Tavrek {
namespace {

using Experience::ExperienceEntry;
using Testing::mix;
using Testing::QuietOutput;

// Records as engines leave them: most positions with one move, some with two
// or three. Files with different seeds share about half their positions.
void write_experience_file(const std::string& path, uint64_t records, uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Experience::experience_signature;
    for (uint64_t i = 0; i < records; ++i) {
        const uint64_t n = i + seed * records / 2;
        ExperienceEntry e;
        e.key = mix(n * 10 / 13);
        e.move = uint32_t(0x31C + n % 3);
        e.value = int32_t(mix(n) % 601) - 300;
        e.depth = int32_t(4 + mix(n + seed) % 30);
        e.count = uint16_t(1 + n % 4);
        out.write(reinterpret_cast<const char*>(&e), Experience::EXPERIENCE_RECORD_BYTES);
    }
}

void BM_MergeTwoFiles(benchmark::State& state) {
    const uint64_t records = uint64_t(state.range(0));
    const std::string target = Testing::bench_file("target.exp"), source = Testing::bench_file("source.exp");
    write_experience_file(source, records, 1);
    QuietOutput quiet;
    for (auto _ : state) {
        state.PauseTiming();
        write_experience_file(target, records, 0);
        state.ResumeTiming();
        Experience::merge_files({target, source});
    }
}
BENCHMARK(BM_MergeTwoFiles)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DefragmentMergedFile(benchmark::State& state) {
    const uint64_t records = uint64_t(state.range(0));
    const std::string target = Testing::bench_file("merged.exp"), source = Testing::bench_file("source.exp");
    write_experience_file(source, records, 1);
    QuietOutput quiet;
    for (auto _ : state) {
        state.PauseTiming();
        write_experience_file(target, records, 0);
        Experience::merge_files({target, source});
        state.ResumeTiming();
        Experience::defragment_file(target);
    }
}
BENCHMARK(BM_DefragmentMergedFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Games of random legal moves, scored as a clear white win so that every
// game is kept and written.
uint64_t write_game_records(const std::string& path, int games, int plies) {
    init_bitboard_tables();
    init_position_keys();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    Xorshift64Star rng(20240611);
    std::ofstream out(path, std::ios::trunc);
    uint64_t moves = 0;
    for (int g = 0; g < games; ++g) {
        StateList states(1);
        Position pos;
        pos.set_from_fen(start, false, &states.back(), nullptr);
        out << "{" << start << ",w";
        for (int ply = 0; ply < plies; ++ply) {
            const MoveList legal(pos);
            if (legal.empty()) break;
            const Move m = legal.begin()[rng.next() % legal.size()].move;
            out << "," << UCI::format_move(m, false) << ":" << (ply % 2 ? -700 : 700) << ":" << 10 + ply % 20;
            states.emplace_back();
            pos.make_move(m, states.back());
            ++moves;
        }
        out << "}\n";
    }
    return moves;
}

void BM_ConvertCompactPgn(benchmark::State& state) {
    const std::string input = Testing::bench_file("games.txt"), output = Testing::bench_file("games.exp");
    const uint64_t moves = write_game_records(input, int(state.range(0)), 80);
    QuietOutput quiet;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(output);
        state.ResumeTiming();
        Experience::convert_compact_pgn(input, output, {}, [](uint64_t b) { return std::to_string(b); });
    }
    state.counters["moves/s"] =
        benchmark::Counter(double(moves), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertCompactPgn)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Tavrek
