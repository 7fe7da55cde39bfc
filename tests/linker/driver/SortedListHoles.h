#ifndef OSTREL_TESTS_LINKER_DRIVER_SORTEDLISTHOLES_H
#define OSTREL_TESTS_LINKER_DRIVER_SORTEDLISTHOLES_H

#include <cstdint>
#include <list>

#include "Range.h"

// Best fit as the rule reads, kept plain to check the ordered hole list
// against: a list of holes, sorted by a stable selection sort on byte size at
// the start of every request, the first hole that fits taken, its leftovers
// appended at the end of the list. Requests must fit (canFit) and, for length
// 0, find a hole.
class SortedListHoles {
public:
  SortedListHoles(uint32_t start, uint32_t end, MemType type, uint16_t widthBits) {
    cHoles.push_back(Range(start, end - start + 1, type, widthBits));
  }

  const std::list<Range>& holes() const { return cHoles; }

  // A hole holds length bytes when its bytes less the locations skipped for
  // the alignment are at least length.
  static bool fits(const Range& hole, uint32_t length, uint16_t alignment) {
    if (length == 0)
      return true;
    if (hole.size() == 0)
      return false;
    uint64_t skip = hole.getStart() % alignment == 0 ? 0 : alignment - hole.getStart() % alignment;
    return skip <= hole.size() && hole.size() - skip >= length;
  }
  bool canFit(uint32_t length, uint16_t alignment) const {
    for (const Range& hole : cHoles)
      if (fits(hole, length, alignment))
        return true;
    return length == 0;
  }
  bool canFit(uint32_t start, uint32_t length) const {
    for (const Range& hole : cHoles)
      if (hole.canFit(start, length))
        return true;
    return length == 0;
  }

  uint32_t allocateSection(uint32_t length, uint16_t alignment) {
    sortHoles();
    std::list<Range>::iterator hole = cHoles.begin();
    while (!fits(*hole, length, alignment))
      ++hole;
    uint32_t start = hole->getStart();
    if (start % alignment != 0)
      start += alignment - start % alignment;
    return take(hole, start, length);
  }
  uint32_t allocateAbsSection(uint32_t start, uint32_t length) {
    sortHoles();
    std::list<Range>::iterator hole = cHoles.begin();
    while (!hole->canFit(start, length))
      ++hole;
    return take(hole, start, length);
  }

private:
  void sortHoles() {
    std::list<Range> sorted;
    while (!cHoles.empty()) {
      std::list<Range>::iterator smallest = cHoles.begin();
      for (std::list<Range>::iterator hole = cHoles.begin(); hole != cHoles.end(); ++hole)
        if (hole->size() < smallest->size())
          smallest = hole;
      sorted.splice(sorted.end(), cHoles, smallest);
    }
    cHoles.swap(sorted);
  }
  uint32_t take(std::list<Range>::iterator hole, uint32_t start, uint32_t length) {
    Range range = *hole;
    cHoles.erase(hole);
    std::list<Range> leftovers;
    range.allocate("section", start, length, leftovers, false);
    cHoles.splice(cHoles.end(), leftovers);
    return start;
  }

  std::list<Range> cHoles;
};

#endif
