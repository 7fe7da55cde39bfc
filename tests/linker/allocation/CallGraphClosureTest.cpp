// The closure by components and bit sets against the plain closure: every
// set merged with its members' sets until nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "CallGraphClosure.h"

namespace {

std::vector<std::set<uint32_t>> plainClosure(const std::vector<std::vector<uint32_t>>& successors) {
  std::vector<std::set<uint32_t>> reach(successors.size());
  for (uint32_t u = 0; u < successors.size(); ++u)
    reach[u].insert(successors[u].begin(), successors[u].end());
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t u = 0; u < reach.size(); ++u) {
      std::set<uint32_t> merged = reach[u];
      for (uint32_t v : reach[u])
        merged.insert(reach[v].begin(), reach[v].end());
      if (merged.size() != reach[u].size()) {
        reach[u] = merged;
        changed = true;
      }
    }
  }
  return reach;
}

TEST(CallGraphClosure, AgreesWithThePlainClosureOnRandomGraphs) {
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    const uint32_t n = 1 + random() % 70;
    // From sparse chains to dense tangles, self-calls and repeated edges included.
    const uint32_t edges = random() % (3 * n + 1);
    std::vector<std::vector<uint32_t>> successors(n);
    for (uint32_t e = 0; e < edges; ++e)
      successors[random() % n].push_back(random() % n);
    // Targets: every node, or a random subset in a random order.
    std::vector<uint32_t> targets, rows;
    for (uint32_t u = 0; u < n; ++u) {
      rows.push_back(u);
      if (round % 2 == 0 || random() % 3 == 0)
        targets.push_back(u);
    }
    std::shuffle(targets.begin(), targets.end(), random);

    const std::vector<std::set<uint32_t>> expected = plainClosure(successors);
    const std::vector<std::vector<uint64_t>> reach = reachableTargets(successors, targets, rows);
    ASSERT_EQ(reach.size(), n);
    for (uint32_t u = 0; u < n; ++u)
      for (uint32_t j = 0; j < targets.size(); ++j)
        ASSERT_EQ(hasBit(reach[u], j), expected[u].count(targets[j]) != 0)
            << "round " << round << ": " << u << " -> " << targets[j];
  }
}

// Deep enough to exhaust the stack of a recursive walk.
TEST(CallGraphClosure, AChainOfAHundredThousandCalls) {
  const uint32_t n = 100000;
  std::vector<std::vector<uint32_t>> successors(n);
  for (uint32_t u = 0; u + 1 < n; ++u)
    successors[u].push_back(u + 1);
  successors[n - 1].push_back(n / 2); // the lower half is one cycle
  const std::vector<uint32_t> targets{0, 10, n / 2, n - 1};
  const std::vector<std::vector<uint64_t>> reach = reachableTargets(successors, targets, targets);
  const std::vector<std::vector<bool>> expected{
      {false, true, true, true}, {false, false, true, true}, {false, false, true, true}, {false, false, true, true}};
  for (size_t r = 0; r < targets.size(); ++r)
    for (size_t j = 0; j < targets.size(); ++j)
      EXPECT_EQ(hasBit(reach[r], static_cast<uint32_t>(j)), expected[r][j]) << r << " " << j;
}

} // namespace
