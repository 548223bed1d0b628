// The experience store's file work: loading a file of a million records and
// an incremental save of a thousand learned entries (which includes flushing
// them to the device). Files live in a temporary folder of their own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "learning/experience_bench_support.h"
#include "learning/experience_reader.h"
#include "learning/experience_store.h"

namespace Tavrek {
namespace {

using Experience::ExperienceData;
using Experience::ExperienceEntry;
using Testing::mix;
using Testing::QuietOutput;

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

void BM_LoadFile(benchmark::State& state) {
    const uint64_t records = uint64_t(state.range(0));
    const std::string path = Testing::bench_file("load.exp");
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
    const std::string path = Testing::bench_file("save.exp");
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
