// Spreading many search threads over the NUMA nodes of a large machine: a
// thread binds itself, by its index, to the processors of one node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Tavrek {

struct CpuTopology;

// The node (0 .. nodes-1) of every thread index that gets one: the first
// indices fill the nodes one after the other up to each node's share of the
// cores, then the second hardware threads of the cores go to the nodes in
// turn. Indices past the end of the list stay unbound. Empty when nodes is 0.
std::vector<int> numa_node_plan(std::size_t nodes, std::size_t cores, std::size_t threads);

// The CPUs the thread with this index should run on: its planned node's
// processors within allowed (the CPUs the process may use). nullopt when the
// thread stays unbound: one node or none, an index beyond the plan, or a
// node with no allowed CPU.
std::optional<std::vector<int>> numa_binding_cpus(const CpuTopology& topology, std::uint64_t index,
                                                  const std::vector<int>& allowed);

// Binds the calling thread to the processors numa_binding_cpus gives for the
// live machine, or leaves it unbound. Reports nothing.
void bind_thread_to_numa_node(std::uint64_t index);

}  // namespace Tavrek
