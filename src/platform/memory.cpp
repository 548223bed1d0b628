#include "platform/memory.h"

#include <sys/sysinfo.h>

namespace Tavrek {

namespace {

bool read_sysinfo(struct sysinfo& info) {
    return sysinfo(&info) == 0 && info.mem_unit != 0;
}

std::uint64_t scaled(unsigned long count, unsigned int unit) {
    const std::uint64_t n = count;
    return n > UINT64_MAX / unit ? UINT64_MAX : n * unit;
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

std::optional<std::uint64_t> memory_limit_bytes(std::uint64_t installed, std::uint64_t swap) {
    if (installed == 0)
        return std::nullopt;
    return swap > UINT64_MAX - installed ? UINT64_MAX : installed + swap;
}

bool memory_can_hold(std::uint64_t bytes) {
    const std::optional<std::uint64_t> limit = memory_limit_bytes(installed_memory_bytes(), swap_space_bytes());
    return !limit || bytes <= *limit;
}

}  // namespace Tavrek
