/*
 * Collects facts about the machine into one record and prints them as aligned text, along with the
 * banner. probe_system_info fills the global record from the topology and the platform queries,
 * and the printing functions only read it, so the probe has to run before the block is printed. A
 * zero or an empty string marks an unknown fact throughout and becomes "N/A" only when printed.
 * The overloads without a stream or record argument apply the same code to standard output and the
 * global record.
 */
#include "shell/system_info.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "platform/cpu_info.h"
#include "platform/memory.h"
#include "platform/os_info.h"
#include "platform/terminal.h"

namespace Tavrek {

SystemInfo system_info;

namespace {

// clang-format off
// Nine lines, 506 characters. The first line's eight blanks and tab, and the
// two blanks before the credit line's tabs, land on the same tab stop as the
// other lines' two tabs.
const char* const BANNER =
    "        \t#   #   ###   ####   #  #    ###   #   #    r . . . k . . r\n"
    "\t\t#   #  #   #  #   #  ###    #   #  ##  #    . p p . . p p .\n"
    "\t\t # #   #####  ####   #  #   #   #  # # #    . . n . . . . .\n"
    "\t\t  #    #   #  #   #  #   #   ###   #  ##    . . . . p . . .\n"
    "  \t\t      by the Varkon developer team          . . . . P . . .\n"
    "\t\t                                            . . N . . . . .\n"
    "\t\t                                            . P P . . P P .\n"
    "\t\t                                            R . . . K . . R\n"
    "\n";
// clang-format on

std::string count_or_na(std::uint32_t count) {
    return count == 0 ? std::string("N/A") : std::to_string(count);
}

}  // namespace

void fill_processor_info(SystemInfo& info, const CpuTopology& topology) {
    info.numa_node_count = static_cast<std::uint32_t>(topology.nodes.size());
    const CoreThreadCount counted = count_cores_per_node(topology);
    info.core_count = counted.cores;
    // Threads are dropped when no core was counted, so the block shows "N/A" for both instead of
    // threads without cores.
    info.thread_count = counted.cores > 0 ? counted.threads : 0;
    // Cache levels count from 1 but the array from 0: L1 goes to index 0 and L3 to index 2.
    for (int level = 1; level <= 3; ++level)
        info.cache_bytes[level - 1] = cache_bytes_of_level(topology, level);
}

void probe_system_info() {
    fill_processor_info(system_info, machine_topology());
    system_info.cpu_brand = cpu_brand();
    system_info.os_name = os_name();
    system_info.installed_memory = installed_memory_bytes();
}

std::string format_byte_size(std::uint64_t bytes, int decimals) {
    constexpr std::uint64_t KIB = 1024;
    constexpr std::uint64_t MIB = KIB * 1024;
    constexpr std::uint64_t GIB = MIB * 1024;
    if (bytes < KIB) return std::to_string(bytes) + " B";
    // The unit is chosen from the exact byte count, before rounding. 1,572,864 bytes with 2
    // decimals gives "1.50MB", while 1,048,575 bytes with 0 decimals is still below one MB and
    // gives "1024KB". GB is the largest unit, so bigger sizes just get more digits.
    const std::uint64_t unit = bytes < MIB ? KIB : bytes < GIB ? MIB : GIB;
    const char* suffix = unit == KIB ? "KB" : unit == MIB ? "MB" : "GB";
    std::ostringstream text;
    // A negative decimal count is treated as 0.
    text << std::fixed << std::setprecision(decimals > 0 ? decimals : 0)
         << static_cast<double>(bytes) / static_cast<double>(unit) << suffix;
    return text.str();
}

std::string cache_size_text(const SystemInfo& info, int level_index) {
    // The range test comes first, so a bad index yields "N/A" without touching the array.
    if (level_index < 0 || level_index > 2 || info.cache_bytes[level_index] == 0) return "N/A";
    return format_byte_size(info.cache_bytes[level_index], 0);
}

std::string cache_size_text(int level_index) { return cache_size_text(system_info, level_index); }

const std::string& banner_text() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::string text = BANNER;
    return text;
}

void print_banner(std::ostream& out, bool colour) {
    if (colour)
        out << ANSI_BRIGHT_GREEN << banner_text() << ANSI_RESET << std::endl;
    else
        out << banner_text() << std::endl;
}

void print_banner() { print_banner(std::cout, stdout_is_terminal()); }

void print_system_info(std::ostream& out, const SystemInfo& info) {
    // The zero test must come before the comparison, or two unknown counts would be equal and
    // print "No". With 8 cores, 8 threads give "No" and 16 give "Yes".
    const char* hyper_threading = info.thread_count == 0 || info.core_count == 0 ? "N/A"
                                  : info.thread_count == info.core_count         ? "No"
                                                                                 : "Yes";
    out << "Operating System (OS) : " << info.os_name << std::endl;
    out << "CPU Brand             : " << (info.cpu_brand.empty() ? "N/A" : info.cpu_brand) << std::endl;
    out << "NUMA Nodes            : " << count_or_na(info.numa_node_count) << std::endl;
    out << "Cores                 : " << count_or_na(info.core_count) << std::endl;
    out << "Threads               : " << count_or_na(info.thread_count) << std::endl;
    out << "Hyper-Threading       : " << hyper_threading << std::endl;
    out << "L1/L2/L3 cache size   : " << cache_size_text(info, 0) << "/" << cache_size_text(info, 1) << "/"
        << cache_size_text(info, 2) << std::endl;
    out << "Memory installed (RAM): "
        << (info.installed_memory == 0 ? std::string("N/A") : format_byte_size(info.installed_memory, 0))
        << std::endl;
    out << std::endl;
}

void print_system_info() { print_system_info(std::cout, system_info); }

}  // namespace Tavrek
