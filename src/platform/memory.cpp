/*
 * Derives an upper bound in bytes for one block and tests a request against it. memory_can_hold
 * passes the text of /proc/self/cgroup to cgroup_memory_limit, which turns its lines into
 * directories, and hierarchy_limit reads the limit files there from the group up to the mount.
 * sysinfo supplies memory and swap, and memory_limit_bytes combines the figures. A limit file that
 * cannot be read drops out of the minimum instead of counting as 0. Nothing is cached, so each
 * query reads the system afresh.
 */
#include "platform/memory.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace Tavrek {

namespace {

bool read_sysinfo(struct sysinfo& info) { return sysinfo(&info) == 0 && info.mem_unit != 0; }

// Saturates instead of wrapping. unit must not be 0, which read_sysinfo has checked. With unit
// 4096, a count of 2^52 - 1 is still multiplied, while 2^52 gives UINT64_MAX.
std::uint64_t scaled(unsigned long count, unsigned int unit) {
    const std::uint64_t n = count;
    return n > UINT64_MAX / unit ? UINT64_MAX : n * unit;
}

// cgroup v1 writes "no limit" as the largest page-aligned signed value;
// anything this large is no limit.
constexpr std::uint64_t NO_LIMIT_THRESHOLD = std::uint64_t{1} << 62;

std::optional<std::uint64_t> read_limit_file(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars stops at the first non-digit and still succeeds, so ptr must also have reached
    // the end, or "12abc" would pass as 12.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "max" (v2) and unparsable text mean no limit.
    if (ec != std::errc() || ptr != text.data() + text.size() || value >= NO_LIMIT_THRESHOLD)
        return std::nullopt;
    return value;
}

// Smallest limit of the group at path and of its ancestors up to the root.
std::optional<std::uint64_t> hierarchy_limit(const std::string& mount, std::string path, const char* file) {
    std::optional<std::uint64_t> limit;
    while (true) {
        if (const auto value = read_limit_file(mount + path + "/" + file))
            limit = limit ? std::min(*limit, *value) : *value;
        if (path.empty() || path == "/") break;
        // path must start with '/', or find_last_of gives npos and erase throws. "/a/b" becomes
        // "/a", then "", which reads the file in the mount itself and ends the loop.
        path.erase(path.find_last_of('/'));
    }
    return limit;
}

}  // namespace

std::uint64_t installed_memory_bytes() {
    struct sysinfo info {};
    return read_sysinfo(info) ? scaled(info.totalram, info.mem_unit) : 0;
}

std::uint64_t swap_space_bytes() {
    struct sysinfo info {};
    return read_sysinfo(info) ? scaled(info.totalswap, info.mem_unit) : 0;
}

std::optional<std::uint64_t> cgroup_memory_limit(std::string_view cgroup_list,
                                                 const std::string& cgroup_root) {
    std::optional<std::uint64_t> limit;
    auto take = [&limit](std::optional<std::uint64_t> value) {
        if (value) limit = limit ? std::min(*limit, *value) : *value;
    };
    std::istringstream lines{std::string(cgroup_list)};
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy-id:controller-list:path"
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Only the first two colons split the line, so a path that contains colons stays whole.
        const std::string path = line.substr(second + 1);
        if (path.empty() || path.front() != '/') continue;
        // A v2 line looks like "0::/path". Its hierarchy may be mounted at the root itself or,
        // beside v1 controllers, under "unified"; both are tried, and a missing file adds no
        // limit.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            take(hierarchy_limit(cgroup_root, path, "memory.max"));
            take(hierarchy_limit(cgroup_root + "/unified", path, "memory.max"));
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "memory")
                take(hierarchy_limit(cgroup_root + "/memory", path, "memory.limit_in_bytes"));
    }
    return limit;
}

std::optional<std::uint64_t> memory_limit_bytes(std::uint64_t installed, std::uint64_t swap,
                                                std::optional<std::uint64_t> cgroup_limit) {
    if (installed == 0) return cgroup_limit;
    // The test is turned into a subtraction because installed + swap could itself wrap to a small
    // number.
    const std::uint64_t machine = swap > UINT64_MAX - installed ? UINT64_MAX : installed + swap;
    return cgroup_limit ? std::min(machine, *cgroup_limit) : machine;
}

bool memory_can_hold(std::uint64_t bytes) {
    std::ifstream in("/proc/self/cgroup");
    std::ostringstream list;
    list << in.rdbuf();
    const std::optional<std::uint64_t> limit = memory_limit_bytes(
        installed_memory_bytes(), swap_space_bytes(), cgroup_memory_limit(list.str(), "/sys/fs/cgroup"));
    return !limit || bytes <= *limit;
}

}  // namespace Tavrek
