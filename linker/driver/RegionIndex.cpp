/*
 * Finds the first listed region that overlaps a given one. While the listed regions are disjoint,
 * a map by start address answers; the first overlap taken in empties it, and firstOverlap walks
 * the list instead. Only rebuild can bring the map back.
 */
#include "RegionIndex.h"

#include <iterator>

#include "Invariant.h"

void RegionIndex::append(const Memory& region) {
  cNames.append(region);
  // The list's own copy is taken, because Placed keeps its address.
  take(cRegions.back(), cRegions.size() - 1);
}

void RegionIndex::rebuild() {
  cNames.rebuild();
  cByStart.clear();
  cDisjoint = true;
  std::size_t position = 0;
  for (const Memory& region : cRegions)
    take(region, position++);
}

void RegionIndex::take(const Memory& region, std::size_t position) {
  if (!cDisjoint)
    return;
  const uint32_t start = region.getPhysicalStart();
  const uint32_t end = region.getPhysicalEnd();
  // Among disjoint regions only the two neighbours by address need checking: the next one must
  // start past end, the one before must end below start.
  auto after = cByStart.lower_bound(start);
  bool overlaps = after != cByStart.end() && after->first <= end;
  if (after != cByStart.begin() && std::prev(after)->second.end >= start)
    overlaps = true;
  if (overlaps) {
    cDisjoint = false;
    cByStart.clear();
    return;
  }
  cByStart.emplace_hint(after, start, Placed{end, position, &region});
}

const Memory* RegionIndex::firstOverlap(const Memory& region) const {
  INVARIANT(cNames.describesList());
  if (!cDisjoint) {
    for (const Memory& other : cRegions)
      if (other.overlap(region))
        return &other;
    return nullptr;
  }
  // The regions that overlap it lie together in address order, just below
  // the first region that starts after its end.
  const Placed* first = nullptr;
  for (auto at = cByStart.upper_bound(region.getPhysicalEnd()); at != cByStart.begin();) {
    --at;
    // Ends ascend with starts here, so lower regions end lower still.
    if (at->second.end < region.getPhysicalStart())
      break;
    if (first == nullptr || at->second.position < first->position)
      first = &at->second;
  }
  return first == nullptr ? nullptr : first->region;
}
