#include "platform/numa.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <iterator>

#include "platform/cpu_info.h"

namespace Tavrek {

namespace {

// Number of CPU slots covered by the affinity sets we build; past every
// x86-64 kernel's limit.
constexpr int MAX_CPUS = 8192;

std::vector<int> calling_thread_cpus() {
    std::vector<int> cpus;
    cpu_set_t* set = CPU_ALLOC(MAX_CPUS);
    if (set == nullptr) return cpus;
    const std::size_t size = CPU_ALLOC_SIZE(MAX_CPUS);
    CPU_ZERO_S(size, set);
    if (pthread_getaffinity_np(pthread_self(), size, set) == 0)
        for (int cpu = 0; cpu < MAX_CPUS; ++cpu)
            if (CPU_ISSET_S(cpu, size, set)) cpus.push_back(cpu);
    CPU_FREE(set);
    return cpus;
}

void set_calling_thread_cpus(const std::vector<int>& cpus) {
    cpu_set_t* set = CPU_ALLOC(MAX_CPUS);
    if (set == nullptr) return;
    const std::size_t size = CPU_ALLOC_SIZE(MAX_CPUS);
    CPU_ZERO_S(size, set);
    for (const int cpu : cpus)
        if (cpu >= 0 && cpu < MAX_CPUS) CPU_SET_S(cpu, size, set);
    // A refusal leaves the thread where the scheduler puts it.
    (void)pthread_setaffinity_np(pthread_self(), size, set);
    CPU_FREE(set);
}

}  // namespace

std::vector<int> numa_node_plan(std::size_t nodes, std::size_t cores, std::size_t threads) {
    std::vector<int> plan;
    if (nodes == 0) return plan;
    for (std::size_t n = 0; n < nodes; ++n) plan.insert(plan.end(), cores / nodes, static_cast<int>(n));
    for (std::size_t t = 0; t + cores < threads; ++t) plan.push_back(static_cast<int>(t % nodes));
    return plan;
}

std::optional<std::vector<int>> numa_binding_cpus(const CpuTopology& topology, std::uint64_t index,
                                                  const std::vector<int>& allowed) {
    // With a single node every processor is on it: binding would change
    // nothing but could widen a mask the user narrowed (taskset).
    if (topology.nodes.size() <= 1) return std::nullopt;
    std::size_t threads = 0;
    for (const std::vector<int>& core : topology.cores) threads += core.size();
    const std::vector<int> plan = numa_node_plan(topology.nodes.size(), topology.cores.size(), threads);
    if (index >= plan.size()) return std::nullopt;
    const std::vector<int>& node = topology.nodes[static_cast<std::size_t>(plan[index])];
    std::vector<int> cpus;
    std::set_intersection(node.begin(), node.end(), allowed.begin(), allowed.end(), std::back_inserter(cpus));
    if (cpus.empty()) return std::nullopt;
    return cpus;
}

void bind_thread_to_numa_node(std::uint64_t index) {
    const CpuTopology& topology = machine_topology();
    if (topology.nodes.size() <= 1) return;
    if (const auto cpus = numa_binding_cpus(topology, index, calling_thread_cpus()))
        set_calling_thread_cpus(*cpus);
}

}  // namespace Tavrek
