#ifndef OSTREL_LINKER_DRIVER_HOLELIST_H
#define OSTREL_LINKER_DRIVER_HOLELIST_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

#include "Range.h"

// The free holes of one region, in the order in which best fit reads them:
// ascending size, holes of equal size in the order in which they joined the
// list. Sorting the list at every request, as the rule is stated, is quadratic
// over a link; keyed by size and list position (and indexed by address) the
// same choices cost a logarithm each.
//
// The leftovers of the latest allocation stand at the end of the list until
// the next sort, as in the plain list; inListOrder() shows that order.
class HoleList {
public:
  HoleList();

  // A new hole joins at the end of the list.
  void append(const Range& hole);
  // From now on the list reads in ascending size; equal sizes keep their order.
  void sort();

  bool empty() const { return cBySize.empty(); }
  std::size_t count() const { return cBySize.size(); }

  // The first hole of the sorted list, or null.
  const Range* first() const;
  // The last hole of the sorted list, or null.
  const Range* largest() const;
  // The first hole of the sorted list that holds length bytes from its first
  // multiple of alignment, or null.
  const Range* bestFit(uint32_t length, uint16_t alignment) const;
  // The hole that holds length bytes from start (length > 0), or null.
  const Range* containing(uint32_t start, uint32_t length) const;
  // Takes a hole that this list returned out of the list.
  Range remove(const Range* hole);

  void setWidths(uint16_t widthBits);
  std::list<Range> inListOrder() const;

private:
  struct Key {
    uint32_t locations;
    uint64_t position;
    bool operator<(const Key& other) const {
      return locations != other.locations ? locations < other.locations : position < other.position;
    }
  };

  std::map<Key, Range> cBySize;
  std::map<uint32_t, Key> cByStart;
  uint64_t cNextPosition;
  // Holes appended at or after this position have not been sorted in yet.
  uint64_t cSortedBelow;
};

#endif
