/*
 * Gathers the processor's brand string from CPUID and the layout of cores, caches and NUMA nodes
 * from small text files under a sysfs root. The parsers answer unacceptable text with nullopt, and
 * read_cpu_topology then falls back or skips the entry, so one unreadable file does not stop the
 * scan. CPU lists are kept ascending and distinct, because the intersections that tie cores and
 * nodes to the online CPUs depend on it. The counting functions work on a finished topology record
 * alone.
 */
#include "platform/cpu_info.h"

#include <cpuid.h>
#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace Tavrek {

namespace {

std::string trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Whole content of a small sysfs file, or nullopt when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file sets the fail bit on content, not on in, so it yields an empty string rather
    // than nullopt.
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

std::optional<std::vector<int>> read_cpu_list_file(const std::string& path) {
    const std::optional<std::string> text = read_text_file(path);
    return text ? parse_cpu_list(*text) : std::nullopt;
}

// Far above any kernel's CPU or node limit; bounds the work a bad list can cause.
constexpr int MAX_LISTED_NUMBER = 1 << 16;

// A bare decimal number: no sign, no blanks.
std::optional<int> parse_small_int(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so ptr must have reached the end:
    // "12x" is refused. The limit itself, 65536, still passes.
    if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > MAX_LISTED_NUMBER)
        return std::nullopt;
    return value;
}

// Numbers n of the entries "<prefix><n>" of a directory, ascending.
std::vector<int> numbered_entries(const std::string& directory, std::string_view prefix) {
    std::vector<int> numbers;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return numbers;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        // Names such as "cpufreq" pass the prefix test and are dropped here, because what follows
        // the prefix is no number.
        if (const std::optional<int> n = parse_small_int(name.substr(prefix.size()))) numbers.push_back(*n);
    }
    closedir(dir);
    // readdir promises no order, and intersect needs ascending input.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Both lists must be ascending, as set_intersection requires; parse_cpu_list and numbered_entries
// deliver them so.
std::vector<int> intersect(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}

bool share_any(const std::vector<int>& a, const std::vector<int>& b) { return !intersect(a, b).empty(); }

}  // namespace

std::string cpu_brand() {
    unsigned regs[12] = {};
    // The highest extended leaf is reported as 0 when there are none, so this test covers that
    // case too.
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return std::string();
    for (unsigned leaf = 0; leaf < 3; ++leaf)
        __cpuid(0x80000002u + leaf, regs[leaf * 4], regs[leaf * 4 + 1], regs[leaf * 4 + 2],
                regs[leaf * 4 + 3]);
    // The three leaves give 48 bytes; the extra zero byte ends the text even when the brand fills
    // them all, which keeps strlen inside the array.
    char text[sizeof(regs) + 1] = {};
    std::memcpy(text, regs, sizeof(regs));
    return trim(std::string_view(text, std::strlen(text)));
}

std::optional<std::vector<int>> parse_cpu_list(std::string_view text) {
    std::vector<int> numbers;
    const std::string list = trim(text);
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        const std::string_view item = std::string_view(list).substr(pos, comma - pos);
        const std::size_t dash = item.find('-');
        // Without a dash, substr takes the whole item, and high then copies low: "8" is the range
        // 8 to 8.
        const std::optional<int> low = parse_small_int(item.substr(0, dash));
        const std::optional<int> high =
            dash == std::string_view::npos ? low : parse_small_int(item.substr(dash + 1));
        if (!low || !high || *high < *low) return std::nullopt;
        for (int n = *low; n <= *high; ++n) numbers.push_back(n);
        pos = comma + 1;
        // "0-3," ends in an empty item: malformed, not an empty tail.
        if (comma + 1 == list.size()) return std::nullopt;
    }
    // Order and overlap in the input do not matter: "4,0-2,1" becomes 0, 1, 2, 4.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::optional<std::uint64_t> parse_cache_size(std::string_view text) {
    std::string size = trim(text);
    std::uint64_t unit = 1;
    if (!size.empty() && (size.back() == 'K' || size.back() == 'M' || size.back() == 'G')) {
        // The suffixes are powers of 1024, so "48K" gives 49152. A lone "K" leaves no digits and
        // is refused below.
        unit = size.back() == 'K' ? 1024u : size.back() == 'M' ? 1024u * 1024u : 1024u * 1024u * 1024u;
        size.pop_back();
    }
    std::uint64_t value = 0;
    const char* end = size.data() + size.size();
    const auto [ptr, ec] = std::from_chars(size.data(), end, value);
    // Comparing with the quotient catches overflow before the multiplication: with G the largest
    // accepted number is 17179869183.
    if (size.empty() || ec != std::errc() || ptr != end || value > UINT64_MAX / unit) return std::nullopt;
    return value * unit;
}

CpuTopology read_cpu_topology(const std::string& sysfs_root) {
    CpuTopology topology;
    const std::string cpu_dir = sysfs_root + "/devices/system/cpu";
    const std::string node_dir = sysfs_root + "/devices/system/node";

    std::vector<int> online;
    if (const auto listed = read_cpu_list_file(cpu_dir + "/online"))
        online = *listed;
    else
        online = numbered_entries(cpu_dir, "cpu");

    // Each core is met once per hardware thread, and the set keeps it once: CPUs 0 and 4 as
    // siblings both produce {0, 4}.
    std::set<std::vector<int>> cores;
    // Keyed by level, type and sharing CPUs: each instance is listed under
    // every CPU that uses it.
    std::map<std::tuple<int, std::string, std::vector<int>>, std::uint64_t> caches;
    for (const int cpu : online) {
        const std::string base = cpu_dir + "/cpu" + std::to_string(cpu);
        std::optional<std::vector<int>> siblings =
            read_cpu_list_file(base + "/topology/thread_siblings_list");
        if (!siblings) siblings = read_cpu_list_file(base + "/topology/core_cpus_list");
        // Offline siblings are removed, so the size of a core is its number of online threads.
        // With no usable list, the CPU becomes a core of its own.
        std::vector<int> core = siblings ? intersect(*siblings, online) : std::vector<int>{};
        if (core.empty()) core = {cpu};
        cores.insert(core);

        for (const int index : numbered_entries(base + "/cache", "index")) {
            const std::string cache = base + "/cache/index" + std::to_string(index);
            const auto level_text = read_text_file(cache + "/level");
            const auto size_text = read_text_file(cache + "/size");
            if (!level_text || !size_text) continue;
            const std::optional<int> level = parse_small_int(trim(*level_text));
            const std::optional<std::uint64_t> bytes = parse_cache_size(*size_text);
            if (!level || !bytes) continue;
            const std::string type = trim(read_text_file(cache + "/type").value_or(""));
            // A cache without a readable sharing list counts as private to this CPU.
            const std::vector<int> shared =
                read_cpu_list_file(cache + "/shared_cpu_list").value_or(std::vector<int>{cpu});
            // emplace keeps the first entry of a key: a level 3 cache shared by CPUs 0-7 is met
            // eight times and recorded once. The type in the key keeps data and instruction caches
            // of one level apart.
            caches.emplace(std::make_tuple(*level, type, shared), *bytes);
        }
    }
    topology.cores.assign(cores.begin(), cores.end());
    for (const auto& [key, bytes] : caches) topology.caches.push_back({std::get<0>(key), bytes});

    std::vector<int> node_numbers;
    if (const auto listed = read_cpu_list_file(node_dir + "/online"))
        node_numbers = *listed;
    else
        node_numbers = numbered_entries(node_dir, "node");
    for (const int node : node_numbers) {
        const auto cpus = read_cpu_list_file(node_dir + "/node" + std::to_string(node) + "/cpulist");
        // Memory-only nodes hold no processor: nothing can run or be bound there.
        if (cpus && share_any(*cpus, online)) topology.nodes.push_back(intersect(*cpus, online));
    }
    // Depends on the node numbers, not on the nodes kept: if nodes are listed but none holds an
    // online CPU, the result has no node.
    if (node_numbers.empty() && !online.empty()) topology.nodes.push_back(online);
    return topology;
}

const CpuTopology& machine_topology() {
    // Initialised by the first call, which C++ makes thread-safe; CPUs that go on or off line
    // later do not change it.
    static const CpuTopology topology = read_cpu_topology("/sys");
    return topology;
}

CoreThreadCount count_cores_per_node(const CpuTopology& topology) {
    CoreThreadCount count;
    for (const std::vector<int>& core : topology.cores)
        for (const std::vector<int>& node : topology.nodes)
            if (share_any(core, node)) {
                // A core {0, 4} with nodes {0-3} and {4-7} meets both, so it adds 2 cores and 4
                // threads.
                count.cores += 1;
                count.threads += static_cast<std::uint32_t>(core.size());
            }
    return count;
}

// Data and instruction caches of the level both add up: 48K and 32K at level 1 give 81920 bytes. A
// level without records gives 0.
std::uint64_t cache_bytes_of_level(const CpuTopology& topology, int level) {
    std::uint64_t sum = 0;
    for (const CacheRecord& cache : topology.caches)
        if (cache.level == level) sum += cache.bytes;
    return sum;
}

}  // namespace Tavrek
