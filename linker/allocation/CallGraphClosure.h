#ifndef OSTREL_LINKER_ALLOCATION_CALLGRAPHCLOSURE_H
#define OSTREL_LINKER_ALLOCATION_CALLGRAPHCLOSURE_H

#include <cstdint>
#include <vector>

// Which of some target nodes each of some row nodes reaches through one or
// more edges of a directed graph (nodes 0 to n - 1, successors[u] the heads of
// u's edges). Row r holds bit j when rowNodes[r] reaches targets[j]; a node
// reaches itself only when it lies on a cycle.
//
// The strongly connected components are found without recursion, so a call
// chain of any depth is safe; each component then takes one union of bit sets
// per successor component, sinks first. A component's bits are dropped once
// every component that calls into it has taken them, unless a row needs them.
std::vector<std::vector<uint64_t>> reachableTargets(const std::vector<std::vector<uint32_t>>& successors,
                                                    const std::vector<uint32_t>& targets,
                                                    const std::vector<uint32_t>& rowNodes);

inline bool hasBit(const std::vector<uint64_t>& bits, uint32_t index) {
  return (bits[index / 64] >> (index % 64)) & 1;
}

#endif
