// What the experience benchmarks share: a scrambler for made-up keys, a
// temporary folder removed when the program ends, and silenced messages.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace Tavrek::Testing {

// Spreads consecutive numbers over all 64 bits.
inline uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A file of the given name in a folder made at first use and removed with
// everything in it when the program ends.
inline std::string bench_file(const std::string& name) {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("varkon_exp_bench_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return (folder.path / name).string();
}

// Messages of the store go nowhere while a benchmark runs.
struct QuietOutput {
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    ~QuietOutput() { std::cout.rdbuf(old); }
};

}  // namespace Tavrek::Testing
