#ifndef OSTREL_LINKER_DRIVER_REGIONINDEX_H
#define OSTREL_LINKER_DRIVER_REGIONINDEX_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "GrowingList.h"
#include "Memory.h"

// The regions of one list by name and by address, so that each new region of
// a command file is checked against those before it without a walk over
// them: a description of thousands of regions is read in n log n.
class RegionIndex {
public:
  explicit RegionIndex(const std::list<Memory>& regions) : cRegions(regions) {}
  RegionIndex(const RegionIndex&) = delete;
  RegionIndex& operator=(const RegionIndex&) = delete;

  // The first region of that name in list order, or null.
  const Memory* named(const std::string& name) const;
  // The first region in list order that overlaps the given one, or null.
  const Memory* firstOverlap(const Memory& region) const;

private:
  struct Placed {
    uint32_t end;
    std::size_t position;
    const Memory* region;
  };

  void update() const;
  void take(const Memory& region, std::size_t position) const;

  const std::list<Memory>& cRegions;
  mutable GrowingList<Memory> cFollowed;
  mutable std::map<std::string, const Memory*> cByName;
  // By start address. The regions that the description accepts never overlap
  // one another, so their ends ascend with their starts; a list that breaks
  // this (made directly, not read) is searched region by region instead.
  mutable std::map<uint32_t, Placed> cByStart;
  mutable bool cDisjoint = true;
};

#endif
