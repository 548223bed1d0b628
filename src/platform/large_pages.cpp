#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/memory.h"
#include "platform/output_lock.h"

namespace Tavrek {

namespace {

constexpr std::uint64_t DEFAULT_TRANSPARENT_PAGE = 2u * 1024 * 1024;

struct MappedBlock {
    void* address;
    std::size_t length;
};

// Every live block with its mapped length, which munmap needs back. Never
// destroyed: exit-time destructors of other globals still free blocks.
struct BlockRegistry {
    std::mutex mutex;
    std::vector<MappedBlock> blocks;
    bool line_printed = false;
};

BlockRegistry& registry() {
    static BlockRegistry* const instance = new BlockRegistry;
    return *instance;
}

std::uint64_t transparent_page_size() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::uint64_t size = 0;
    if (in >> size && size > 0 && (size & (size - 1)) == 0) return size;
    return DEFAULT_TRANSPARENT_PAGE;
}

void* map_anonymous(std::size_t length) {
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void* map_explicit_huge_pages(std::uint64_t size, std::size_t& length) {
    const std::uint64_t page = large_page_minimum();
    if (page == 0) return nullptr;
    length = static_cast<std::size_t>(round_up_to_multiple(size, page));
    // MAP_HUGETLB reserves pages from the pool at mmap time, so an empty or
    // too small pool fails here rather than at first touch.
    void* block =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void* map_ordinary_pages(std::uint64_t size, std::size_t& length) {
    const std::uint64_t page = transparent_page_size();
    if (size < page) {
        length = static_cast<std::size_t>(size);
        return map_anonymous(length);
    }
    // Over-map by one page and trim both ends so the block starts on a
    // transparent-huge-page boundary; otherwise no part of it could be
    // backed by huge pages.
    length = static_cast<std::size_t>(round_up_to_multiple(size, page));
    const std::size_t span = length + static_cast<std::size_t>(page);
    void* raw = map_anonymous(span);
    if (raw == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = static_cast<std::uintptr_t>(round_up_to_multiple(start, page));
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: a kernel with transparent huge pages off keeps small pages.
    (void)madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void print_line_once(BlockRegistry& reg, bool huge) {
    if (reg.line_printed) return;
    reg.line_printed = true;
    // The experience loader may already be printing: the lock keeps its
    // lines and this one whole.
    SyncOutput out;
    out.stream() << (huge ? "Large Memory Pages    : available" : "Large Memory Pages    : not available")
                 << "\n"
                 << std::endl;
}

}  // namespace

std::uint64_t large_page_minimum() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kib = 0;
        if (fields >> name >> kib && name == "Hugepagesize:") return kib * 1024;
    }
    return 0;
}

void* alloc_large_pages(std::uint64_t size) {
    BlockRegistry& reg = registry();
    const std::lock_guard<std::mutex> lock(reg.mutex);
    if (size == 0 || size > SIZE_MAX / 2 || !memory_can_hold(size)) {
        print_line_once(reg, false);
        return nullptr;
    }
    std::size_t length = 0;
    void* block = map_explicit_huge_pages(size, length);
    const bool huge = block != nullptr;
    if (!huge) block = map_ordinary_pages(size, length);
    print_line_once(reg, huge);
    if (block != nullptr) reg.blocks.push_back({block, length});
    return block;
}

void free_large_pages(void* block) {
    if (block == nullptr) return;
    BlockRegistry& reg = registry();
    const std::lock_guard<std::mutex> lock(reg.mutex);
    for (std::size_t i = 0; i < reg.blocks.size(); ++i) {
        if (reg.blocks[i].address != block) continue;
        if (munmap(block, reg.blocks[i].length) != 0) report_large_page_free_failure();
        reg.blocks.erase(reg.blocks.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    errno = EINVAL;
    report_large_page_free_failure();
}

void* alloc_page_block(std::uint64_t size) {
    if (size == 0 || size > SIZE_MAX / 2) return nullptr;
    return map_anonymous(static_cast<std::size_t>(size));
}

void free_page_block(void* block, std::uint64_t size) {
    if (block == nullptr) return;
    if (munmap(block, static_cast<std::size_t>(size)) != 0) report_large_page_free_failure();
}

void report_large_page_free_failure() {
    const int code = errno;
    std::ostringstream line;
    line << "Failed to free large page memory. Error code: 0x" << std::hex << code;
    fatal_exit(line.str());
}

}  // namespace Tavrek
