/*
 * Keeps a region's free holes in two maps that must always hold the same holes: one ordered by
 * size and then by age, which answers best fit, and one from start address to the key in the
 * first. append() and remove() change both together. Sorting moves no hole; it only shifts a mark
 * that inListOrder() reads.
 */
#include "HoleList.h"

#include "Invariant.h"

HoleList::HoleList() : cNextPosition(0), cSortedBelow(0) {}

void HoleList::append(const Range& hole) {
  INVARIANT(hole.locations() > 0);
  // Positions are never reused, so no two keys are equal and holes of one size stay in order of
  // arrival.
  Key key{hole.locations(), cNextPosition++};
  bool added = cByStart.emplace(hole.getStart(), key).second;
  INVARIANT(added);
  cBySize.emplace(key, hole);
}

void HoleList::sort() { cSortedBelow = cNextPosition; }

const Range* HoleList::first() const { return cBySize.empty() ? nullptr : &cBySize.begin()->second; }

const Range* HoleList::largest() const { return cBySize.empty() ? nullptr : &cBySize.rbegin()->second; }

const Range* HoleList::bestFit(uint32_t length, uint16_t alignment) const {
  if (cBySize.empty())
    return nullptr;
  if (length == 0)
    return first();
  // The first hole converts bytes to locations for all, so every hole must have the same width.
  // Position 0 in the key makes the walk start at the oldest hole of the needed size.
  uint32_t needed = cBySize.begin()->second.locs(length);
  // Smaller holes cannot fit. Of the others only those with fewer than
  // alignment - 1 spare locations can fail, so the walk is short.
  for (std::map<Key, Range>::const_iterator hole = cBySize.lower_bound(Key{needed, 0});
       hole != cBySize.end(); ++hole)
    if (hole->second.canFit(length, alignment))
      return &hole->second;
  return nullptr;
}

const Range* HoleList::containing(uint32_t start, uint32_t length) const {
  // With holes at 0x10 and 0x40, a start of 0x20 finds 0x40 here, and the hole before it, at 0x10,
  // is the candidate.
  std::map<uint32_t, Key>::const_iterator after = cByStart.upper_bound(start);
  if (after == cByStart.begin())
    return nullptr;
  const Range& hole = cBySize.at(std::prev(after)->second);
  return hole.canFit(start, length) ? &hole : nullptr;
}

Range HoleList::remove(const Range* hole) {
  std::map<uint32_t, Key>::iterator byStart = cByStart.find(hole->getStart());
  INVARIANT(byStart != cByStart.end());
  std::map<Key, Range>::iterator bySize = cBySize.find(byStart->second);
  // Copied before the erase, because the caller's pointer refers to the element that the erase
  // destroys.
  Range taken = bySize->second;
  cBySize.erase(bySize);
  cByStart.erase(byStart);
  return taken;
}

void HoleList::setWidths(uint16_t widthBits) {
  for (std::pair<const Key, Range>& hole : cBySize)
    hole.second.setWidth(widthBits);
}

// If sizes 3 and 8 were sorted and then 5 and 2 appended, the result is 3, 8, 5, 2.
std::list<Range> HoleList::inListOrder() const {
  std::list<Range> sorted;
  std::map<uint64_t, const Range*> unsorted;
  for (const std::pair<const Key, Range>& hole : cBySize) {
    if (hole.first.position < cSortedBelow)
      sorted.push_back(hole.second);
    else
      unsorted.emplace(hole.first.position, &hole.second);
  }
  for (const std::pair<const uint64_t, const Range*>& hole : unsorted)
    sorted.push_back(*hole.second);
  return sorted;
}
