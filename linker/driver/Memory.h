#ifndef OSTREL_LINKER_DRIVER_MEMORY_H
#define OSTREL_LINKER_DRIVER_MEMORY_H

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "HoleList.h"
#include "MemType.h"
#include "Range.h"

// One named memory region of the target from a CODEPAGE, DATABANK, SHAREBANK
// or ACCESSBANK directive: its bounds and kind, its free holes, and the range
// of every section placed in it. Addresses count locations, lengths bytes.
//
// The allocation and load operations return false, and change nothing, when
// the request cannot be met (the section is placed here already, it does not
// fit, the part cannot be recorded), so that a caller can report bad input.
class Memory {
public:
  typedef void (*FillCallback)(void* context, const std::string& name, uint32_t start, uint32_t end,
                               const std::string& fill);

  Memory();
  // start <= end, and the region spans fewer than 2^32 locations.
  Memory(const std::string& name, uint32_t start, uint32_t end, MemType type, bool isProtected, bool hasFill,
         const std::string& fill);

  std::string getName() const { return cName; }
  uint32_t getPhysicalStart() const { return cPhysicalStart; }
  uint32_t getPhysicalEnd() const { return cPhysicalEnd; }
  // In locations.
  uint32_t size() const { return cPhysicalEnd - cPhysicalStart + 1; }
  MemType type() const { return cType; }
  bool isProtected() const { return cProtected; }
  bool hasFill() const { return cHasFill; }
  const std::string& getFill() const { return cFill; }
  bool overlap(const Memory& other) const;

  bool isAllocated(const std::string& secName) const;
  bool isLoaded(uint32_t input, const std::string& secName) const;
  bool canFit(uint32_t length, uint16_t alignment) const;
  bool canFit(uint32_t start, uint32_t length) const;
  // In bytes; 0 without holes.
  uint64_t largestHole() const;
  bool loadComplete() const;

  // Positions of what was placed and loaded here; asking for anything else is a fault of the caller.
  uint32_t getAllocatedStart(const std::string& secName) const;
  uint64_t getAllocatedSize(const std::string& secName) const;
  uint32_t getLoadedStart(uint32_t input, const std::string& secName) const;
  uint32_t getLoadedSize(uint32_t input, const std::string& secName) const;

  void setRangeWidths(uint16_t widthBits);
  void sortHoles();
  bool allocateSection(const std::string& secName, uint32_t length, bool overlay, uint16_t alignment);
  bool allocateAbsSection(const std::string& secName, uint32_t start, uint32_t length, bool overlay);
  bool allocateActRecs(const std::multiset<std::pair<std::string, uint32_t>>& records, uint32_t length);
  bool loadSection(uint32_t input, const std::string& secName, uint32_t length);
  bool loadAbsSection(uint32_t input, const std::string& secName, uint32_t start, uint32_t length);

  void fillHoles(FillCallback callback, void* context) const;
  // The holes in list order: ascending size, then the latest leftovers.
  std::list<Range> holes() const { return cHoles.inListOrder(); }

  void print(std::ostream& os) const;
  // This region's block of the region tables in the error map.
  void display(std::ostream& os, bool header) const;

private:
  Range takeHole(const Range* hole, uint32_t startWithoutHole);
  void keepLeftovers(const std::list<Range>& leftovers);

  std::string cName;
  MemType cType;
  bool cProtected;
  bool cHasFill;
  std::string cFill;
  uint32_t cPhysicalStart;
  uint32_t cPhysicalEnd;
  HoleList cHoles;
  std::map<std::string, Range> cAllocated;
  // The width of the region's locations, kept for ranges made when no hole is left.
  uint16_t cWidthBits;
};

bool memsize_less(const std::pair<Memory*, uint64_t>& a, const std::pair<Memory*, uint64_t>& b);
bool memsize_greater(const std::pair<Memory*, uint64_t>& a, const std::pair<Memory*, uint64_t>& b);

#endif
