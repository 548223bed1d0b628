// The start-up description of the machine: the banner picture and the
// labelled system-information block, with the size formatting they share.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace Tavrek {

struct SystemInfo {
    std::string os_name;
    std::string cpu_brand;  // empty when the processor gives none
    std::uint32_t numa_node_count = 0;
    std::uint32_t core_count = 0;        // cores counted per NUMA node
    std::uint32_t thread_count = 0;      // hardware threads of the counted cores
    std::uint64_t cache_bytes[3] = {};   // [L1, L2, L3]: all instances summed
    std::uint64_t installed_memory = 0;  // bytes; 0 when unknown
};

// Written once by probe_system_info, before any other thread exists.
extern SystemInfo system_info;

// Fills system_info from the live machine. Never fails: what cannot be
// learned stays zero or empty.
void probe_system_info();

struct CpuTopology;
// The processor part of the record (nodes, cores, threads, caches) from a
// topology: counts stay 0 unless at least one core was counted.
void fill_processor_info(SystemInfo& info, const CpuTopology& topology);

// Below 1024: the integer and " B". Otherwise the value in KB, MB or GB
// (binary units; MB up to 1,073,741,823 bytes) with the given number of
// decimals, rounded to nearest, the unit written directly after the digits.
std::string format_byte_size(std::uint64_t bytes, int decimals);

// "N/A" when the cache sum of this level index (0 for L1 .. 2 for L3) is 0,
// else format_byte_size of it with 0 decimals.
std::string cache_size_text(const SystemInfo& info, int level_index);
std::string cache_size_text(int level_index);

// The banner picture: nine lines, 506 characters, the last line empty.
const std::string& banner_text();

// Writes the banner and an end of line; in bright green when colour is set.
void print_banner(std::ostream& out, bool colour);
// To standard output, coloured only when it is a terminal.
void print_banner();

// The labelled block followed by an empty line.
void print_system_info(std::ostream& out, const SystemInfo& info);
void print_system_info();

}  // namespace Tavrek
