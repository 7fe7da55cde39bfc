#include "RegionIndex.h"

#include <iterator>

void RegionIndex::update() const {
  cFollowed.follow(
      cRegions,
      [this] {
        cByName.clear();
        cByStart.clear();
        cDisjoint = true;
      },
      [this](const Memory& region, std::size_t position) { take(region, position); });
}

void RegionIndex::take(const Memory& region, std::size_t position) const {
  cByName.emplace(region.getName(), &region);
  if (!cDisjoint)
    return;
  const uint32_t start = region.getPhysicalStart();
  const uint32_t end = region.getPhysicalEnd();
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

const Memory* RegionIndex::named(const std::string& name) const {
  update();
  auto found = cByName.find(name);
  return found == cByName.end() ? nullptr : found->second;
}

const Memory* RegionIndex::firstOverlap(const Memory& region) const {
  update();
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
    if (at->second.end < region.getPhysicalStart())
      break;
    if (first == nullptr || at->second.position < first->position)
      first = &at->second;
  }
  return first == nullptr ? nullptr : first->region;
}
