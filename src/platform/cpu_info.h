// What the processor and the kernel say about the machine's processors: the
// brand string, and the NUMA nodes, cores, hardware threads and caches as
// Linux lists them under /sys/devices/system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrek {

// The processor's brand string (CPUID leaves 0x80000002..4) without the
// padding blanks; empty when the processor does not provide it.
std::string cpu_brand();

// Parses a kernel CPU or node list such as "0-3,8-11" (a trailing newline
// allowed) into ascending, distinct numbers. An empty list gives an empty
// vector; malformed text (a reversed range, a stray character) gives nullopt.
std::optional<std::vector<int>> parse_cpu_list(std::string_view text);

// Parses a sysfs cache size such as "48K", "1024K", "8M" or "512" (bytes)
// into bytes; nullopt when malformed.
std::optional<std::uint64_t> parse_cache_size(std::string_view text);

struct CacheRecord {
    int level;            // 1, 2, 3, ...
    std::uint64_t bytes;  // size of this one cache instance
};

struct CpuTopology {
    // Online CPUs of each NUMA node that holds any, in node-number order.
    // A kernel without NUMA support lists no nodes; the reader then reports
    // the whole machine as one node, as a non-NUMA machine is.
    std::vector<std::vector<int>> nodes;
    // Online CPUs (hardware threads) of each processor core.
    std::vector<std::vector<int>> cores;
    // Every cache instance once (a cache shared by several cores is one
    // record): data, instruction and unified caches alike.
    std::vector<CacheRecord> caches;
};

// Reads the topology below sysfs_root ("/sys" on a live system; tests pass
// a directory of fixture files). Whatever cannot be read stays empty.
CpuTopology read_cpu_topology(const std::string& sysfs_root);

// The live machine's topology, read once per process.
const CpuTopology& machine_topology();

struct CoreThreadCount {
    std::uint32_t cores = 0;
    std::uint32_t threads = 0;
};

// Cores counted once for every node they share a CPU with, each with its
// hardware threads; with no node listed nothing is counted.
CoreThreadCount count_cores_per_node(const CpuTopology& topology);

// Sum of the cache sizes of one level (1, 2 or 3) over all instances.
std::uint64_t cache_bytes_of_level(const CpuTopology& topology, int level);

}  // namespace Tavrek
