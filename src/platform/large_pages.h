// Big memory blocks (the transposition table, the network's input layer):
// explicit huge pages when the system has them to give, else ordinary pages
// aligned and advised for transparent huge pages. The first allocation of
// the process prints which of the two it got. Also plain page blocks for
// records that must go back to the system when freed (the search threads).
#pragma once

#include <cstdint>

namespace Tavrek {

// size rounded up to the next multiple of unit (unit > 0).
constexpr std::uint64_t round_up_to_multiple(std::uint64_t size, std::uint64_t unit) {
    return (size + unit - 1) / unit * unit;
}

// Size of an explicit huge page (the kernel's default huge page size), or
// 0 when the kernel offers none.
std::uint64_t large_page_minimum();

// A zero-filled, readable and writable block of at least size bytes, or
// nullptr when it cannot be had (including a size beyond what the machine
// could hold, see memory_can_hold). The first call of the process writes
// "Large Memory Pages    : available" or ": not available" and an empty line
// to standard output.
void* alloc_large_pages(std::uint64_t size);

// Releases a block from alloc_large_pages with the length it was mapped
// with; nullptr is ignored. A release the system refuses (or an address
// that did not come from alloc_large_pages) ends the process through
// report_large_page_free_failure.
void free_large_pages(void* block);

// A zero-filled, readable and writable block of ordinary pages of its own,
// page aligned, or nullptr. Unlike a heap block it is unmapped when freed:
// the C heap keeps a freed block of a few MB for later use, so the memory of
// removed search threads would stay with the process. No huge pages (the
// explicit pool is the table's) and no report line.
void* alloc_page_block(std::uint64_t size);

// Unmaps a block from alloc_page_block; size is the one it was allocated
// with; nullptr is ignored. A release the system refuses ends the process
// through report_large_page_free_failure.
void free_page_block(void* block, std::uint64_t size);

// Writes "Failed to free large page memory. Error code: 0x" and the current
// errno in hexadecimal to standard error and ends the process with status 1.
[[noreturn]] void report_large_page_free_failure();

}  // namespace Tavrek
