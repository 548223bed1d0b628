// The experience store's file work: loading a file of a million records and
// an incremental save of a thousand learned entries (which includes flushing
// them to the device). Files live in a temporary folder of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "learning/experience_reader.h"
#include "learning/experience_store.h"

namespace Tavrek {
namespace {

using Experience::ExperienceData;
using Experience::ExperienceEntry;

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Records as learning leaves them: most positions with one move, some with
// two or three.
ExperienceEntry sample_entry(uint64_t i) {
    ExperienceEntry e;
    e.key = mix(i * 10 / 13);
    e.move = uint32_t(0x31C + i % 3);
    e.value = int32_t(i % 601) - 300;
    e.depth = int32_t(4 + i % 30);
    e.count = 1;
    return e;
}

// Made at first use, removed with everything in it when the program ends.
struct BenchDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("varkon_exp_bench_" + std::to_string(::getpid()));
    BenchDir() { std::filesystem::create_directories(path); }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::filesystem::path bench_dir() {
    static const BenchDir dir;
    return dir.path;
}

// Messages of the store go nowhere while a benchmark runs.
struct QuietOutput {
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    ~QuietOutput() { std::cout.rdbuf(old); }
};

void BM_LoadFile(benchmark::State& state) {
    const uint64_t records = uint64_t(state.range(0));
    const std::string path = (bench_dir() / "load.exp").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << Experience::experience_signature;
        for (uint64_t i = 0; i < records; ++i) {
            const ExperienceEntry e = sample_entry(i);
            out.write(reinterpret_cast<const char*>(&e), Experience::EXPERIENCE_RECORD_BYTES);
        }
    }
    QuietOutput quiet;
    for (auto _ : state) {
        ExperienceData store;
        benchmark::DoNotOptimize(store.load(path, true));
        state.PauseTiming();  // the store's release is not part of the load
        { ExperienceData discard; }
        state.ResumeTiming();
    }
    state.counters["records/s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IncrementalSave(benchmark::State& state) {
    const uint64_t entries = uint64_t(state.range(0));
    const std::string path = (bench_dir() / "save.exp").string();
    QuietOutput quiet;
    uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << Experience::experience_signature;
        auto store = std::make_unique<ExperienceData>();
        for (uint64_t i = 0; i < entries; ++i)
            store->add_learned(sample_entry(round * entries + i), ExperienceData::Source::PrincipalVariation);
        ++round;
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->save(path, false, true));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IncrementalSave)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Tavrek
