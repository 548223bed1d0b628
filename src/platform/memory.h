// How much memory the machine has, and whether a block of a given size can
// be held at all. Linux grants address space it may never be able to back
// (overcommit), so a block larger than the machine would only fail later, in
// the middle of clearing it, by the kernel killing the process; callers ask
// here first and report the failure themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavrek {

// Installed memory in bytes as the kernel reports it; 0 when unknown.
std::uint64_t installed_memory_bytes();

// Total swap space in bytes; 0 when none or unknown.
std::uint64_t swap_space_bytes();

// The tightest memory limit of the control groups a process belongs to.
// cgroup_list is the content of /proc/self/cgroup; cgroup_root is where the
// hierarchies are mounted (/sys/fs/cgroup). Limits of the group and of every
// ancestor count (cgroup v1 "memory.limit_in_bytes", v2 "memory.max").
// nullopt when no limit is set or none can be read.
std::optional<std::uint64_t> cgroup_memory_limit(std::string_view cgroup_list,
                                                 const std::string& cgroup_root);

// The most one block may take: physical memory plus swap, capped by a
// control-group limit when there is one; nullopt when the machine's memory
// is unknown (then nothing is refused in advance).
std::optional<std::uint64_t> memory_limit_bytes(std::uint64_t installed, std::uint64_t swap,
                                                std::optional<std::uint64_t> cgroup_limit);

// True unless a block of this size is beyond what the machine (or the
// container the process runs in) could hold.
bool memory_can_hold(std::uint64_t bytes);

}  // namespace Tavrek
