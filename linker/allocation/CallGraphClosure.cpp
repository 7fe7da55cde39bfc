/*
 * Works out which targets each requested node can reach over one or more edges, as rows of bits.
 * The graph is first reduced to its strongly connected components, whose nodes all reach the same
 * targets. These are then handled in the order they were completed, so a component's successors
 * have finished rows to merge. Rows are dropped as soon as nothing further needs them, which
 * limits memory on large graphs.
 */
#include "CallGraphClosure.h"

#include <algorithm>

namespace {

const uint32_t kNone = 0xFFFFFFFFu;

// Tarjan's components with an explicit stack of frames. Components are
// numbered as they complete, so every edge between two components runs from
// a higher number to a lower one.
std::vector<uint32_t> components(const std::vector<std::vector<uint32_t>>& successors, uint32_t& count) {
  const size_t n = successors.size();
  std::vector<uint32_t> index(n, kNone), low(n, 0), component(n, kNone);
  std::vector<bool> onStack(n, false);
  std::vector<uint32_t> open;
  struct Frame {
    uint32_t node;
    size_t edge;
  };
  std::vector<Frame> frames;
  uint32_t next = 0;
  count = 0;

  for (uint32_t root = 0; root < n; ++root) {
    if (index[root] != kNone)
      continue;
    index[root] = low[root] = next++;
    open.push_back(root);
    onStack[root] = true;
    frames.push_back(Frame{root, 0});
    while (!frames.empty()) {
      const uint32_t u = frames.back().node;
      if (frames.back().edge < successors[u].size()) {
        // The edge position advances before a frame is pushed, so the walk resumes at the next
        // edge when v is done.
        const uint32_t v = successors[u][frames.back().edge++];
        if (index[v] == kNone) {
          index[v] = low[v] = next++;
          open.push_back(v);
          onStack[v] = true;
          frames.push_back(Frame{v, 0});
        } else if (onStack[v]) {
          low[u] = std::min(low[u], index[v]);
        }
        continue;
      }
      // No node of u's subtree leads to an older open node, so u and everything above it on the
      // open stack form one component. With edges 0-1, 1-0 and 1-2, node 2 becomes component 0 and
      // nodes 0 and 1 component 1.
      if (low[u] == index[u]) {
        uint32_t member;
        do {
          member = open.back();
          open.pop_back();
          onStack[member] = false;
          component[member] = count;
        } while (member != u);
        ++count;
      }
      frames.pop_back();
      if (!frames.empty())
        low[frames.back().node] = std::min(low[frames.back().node], low[u]);
    }
  }
  return component;
}

void setBits(std::vector<uint64_t>& bits, const std::vector<uint32_t>& indices) {
  for (uint32_t index : indices)
    bits[index / 64] |= uint64_t(1) << (index % 64);
}

} // namespace

std::vector<std::vector<uint64_t>> reachableTargets(const std::vector<std::vector<uint32_t>>& successors,
                                                    const std::vector<uint32_t>& targets,
                                                    const std::vector<uint32_t>& rowNodes) {
  uint32_t count = 0;
  const std::vector<uint32_t> component = components(successors, count);
  const size_t words = (targets.size() + 63) / 64;

  std::vector<std::vector<uint32_t>> members(count), targetBits(count);
  for (uint32_t node = 0; node < successors.size(); ++node)
    members[component[node]].push_back(node);
  // Bit j stands for position j in targets, so a target listed twice gets two bits.
  for (uint32_t j = 0; j < targets.size(); ++j)
    targetBits[component[targets[j]]].push_back(j);
  std::vector<bool> keep(count, false);
  for (uint32_t node : rowNodes)
    keep[component[node]] = true;

  // How many components call into each one, each counted once; a component
  // with an edge inside it is a cycle.
  std::vector<uint32_t> callers(count, 0), seenFrom(count, kNone);
  std::vector<bool> cyclic(count, false);
  for (uint32_t c = 0; c < count; ++c) {
    for (uint32_t u : members[c])
      for (uint32_t v : successors[u]) {
        const uint32_t d = component[v];
        if (d == c)
          cyclic[c] = true;
        else if (seenFrom[d] != c) {
          seenFrom[d] = c;
          ++callers[d];
        }
      }
  }

  std::vector<std::vector<uint64_t>> reach(count);
  // Marks left by the counting pass would make the last caller of each component skip its merge.
  std::fill(seenFrom.begin(), seenFrom.end(), kNone);
  for (uint32_t c = 0; c < count; ++c) {
    std::vector<uint64_t> bits(words, 0);
    for (uint32_t u : members[c])
      for (uint32_t v : successors[u]) {
        const uint32_t d = component[v];
        // One merge per pair of components, matching the count above, so callers[d] reaches zero
        // exactly at the last caller.
        if (d == c || seenFrom[d] == c)
          continue;
        seenFrom[d] = c;
        for (size_t w = 0; w < words; ++w)
          bits[w] |= reach[d][w];
        setBits(bits, targetBits[d]);
        // Swapping with an empty vector gives the memory back, which clear need not do.
        if (--callers[d] == 0 && !keep[d])
          std::vector<uint64_t>().swap(reach[d]);
      }
    // A node reaches itself only through a cycle, a self-call included.
    if (cyclic[c])
      setBits(bits, targetBits[c]);
    if (callers[c] != 0 || keep[c])
      reach[c].swap(bits);
  }

  std::vector<std::vector<uint64_t>> rows;
  rows.reserve(rowNodes.size());
  // Copied, not moved, since several row nodes can share a component.
  for (uint32_t node : rowNodes)
    rows.push_back(reach[component[node]]);
  return rows;
}
