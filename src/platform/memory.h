// How much memory the machine has, and whether a block of a given size can
// be held at all. Linux grants address space it may never be able to back
// (overcommit), so a block larger than the machine would only fail later, in
// the middle of clearing it, by the kernel killing the process; callers ask
// here first and report the failure themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tavrek {

// Installed memory in bytes as the kernel reports it; 0 when unknown.
std::uint64_t installed_memory_bytes();

// Total swap space in bytes; 0 when none or unknown.
std::uint64_t swap_space_bytes();

// The most one block may take: physical memory plus swap, or nullopt when
// the machine's memory is unknown (then nothing is refused in advance).
std::optional<std::uint64_t> memory_limit_bytes(std::uint64_t installed, std::uint64_t swap);

// True unless a block of this size is beyond what the machine could hold.
bool memory_can_hold(std::uint64_t bytes);

}  // namespace Tavrek
