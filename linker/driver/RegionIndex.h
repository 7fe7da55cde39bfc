#ifndef OSTREL_LINKER_DRIVER_REGIONINDEX_H
#define OSTREL_LINKER_DRIVER_REGIONINDEX_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Memory.h"
#include "NameIndex.h"

// The regions of one list by name and by address, so that each new region of
// a command file is checked against those before it without a walk over
// them: a description of thousands of regions is read in n log n. Kept as
// NameIndex is: the description appends through append(), other code that
// fills or edits the list calls rebuild().
class RegionIndex {
public:
  explicit RegionIndex(std::list<Memory>& regions) : cRegions(regions), cNames(regions) {}
  RegionIndex(const RegionIndex&) = delete;
  RegionIndex& operator=(const RegionIndex&) = delete;

  void append(const Memory& region);
  void rebuild();

  // The first region of that name in list order, or null.
  const Memory* named(const std::string& name) const { return cNames.named(name); }
  // The first region in list order that overlaps the given one, or null.
  const Memory* firstOverlap(const Memory& region) const;

private:
  struct Placed {
    uint32_t end;
    std::size_t position;
    const Memory* region;
  };

  void take(const Memory& region, std::size_t position);

  const std::list<Memory>& cRegions;
  NameIndex<Memory> cNames;
  // By start address. The regions that the description accepts never overlap
  // one another, so their ends ascend with their starts; a list that breaks
  // this (made directly, not read) is searched region by region instead.
  std::map<uint32_t, Placed> cByStart;
  bool cDisjoint = true;
};

#endif
