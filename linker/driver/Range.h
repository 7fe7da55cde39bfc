#ifndef OSTREL_LINKER_DRIVER_RANGE_H
#define OSTREL_LINKER_DRIVER_RANGE_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "MemType.h"

// One contiguous stretch of a memory region: a free hole, the range of one
// section, or a bundle of overlaid activation records, each record at its own
// offset from the bundle's start. Addresses and extents count locations; the
// lengths of sections and of the parts that input files contribute count bytes.
class Range {
public:
  // Only a placeholder for map entries.
  Range();
  Range(uint32_t start, uint32_t size, MemType type, uint16_t widthBits);

  uint32_t getStart() const { return cStart; }
  uint32_t getEnd() const;
  // Start of a section; inside a bundle, the start of its own record.
  uint32_t getStart(const std::string& secName) const;
  // Where the part that input contributes to secName begins.
  uint32_t getStart(uint32_t input, const std::string& secName) const;
  // The extent in locations (0 for the range of a zero-length section).
  uint32_t locations() const { return cSize; }
  MemType type() const { return cType; }
  uint16_t widthBits() const { return cWidthBits; }

  void setWidth(uint16_t widthBits) { cWidthBits = widthBits; }
  uint16_t bytesPerLocation() const;
  // The extent in bytes; 64 bits, as two-byte locations can hold more than 2^32 bytes.
  uint64_t size() const;
  uint32_t size(uint32_t input) const;
  uint32_t locs(uint32_t length) const;

  bool isAllocated() const { return cIsAllocated; }
  bool canFit(uint32_t length, uint16_t alignment) const;
  bool canFit(uint32_t start, uint32_t length) const;
  // The first multiple of alignment at or after the start; may lie past 2^32 - 1.
  uint64_t alignedStart(uint16_t alignment) const;

  // The range becomes the range of section name; what is left of it on
  // either side is appended to holes, the part in front first.
  void allocate(const std::string& name, uint32_t start, uint32_t length, std::list<Range>& holes,
                bool isOverlay);
  void allocateActRecs(const std::multiset<std::pair<std::string, uint32_t>>& actRecs, uint32_t start,
                       uint32_t length, std::list<Range>& holes);

  bool isLoaded(uint32_t input) const;
  // Record the part that an input contributes: packed after the parts recorded
  // before (relocatable), or at start (absolute). False, with nothing
  // recorded, when the part cannot be where it is asked to be: the input
  // contributed already, the part runs past the range, the range is complete,
  // or an absolute part does not match the range.
  bool load(uint32_t input, uint32_t length);
  bool load(uint32_t input, uint32_t start, uint32_t length);
  bool loadComplete() const { return cLoadComplete; }

  void print(std::ostream& os) const;

private:
  void split(uint32_t start, uint32_t length, std::list<Range>& holes);
  void record(uint32_t input, uint32_t start, uint32_t length);
  uint32_t actRecOffset(const std::string& secName) const;

  std::string cAllocName;
  // The records of a bundle and their offsets. A region keeps a copy of the
  // bundle's range under every record's name; the copies share this one map,
  // so that a bundle of n records costs n entries rather than n copies of n.
  std::shared_ptr<const std::map<std::string, uint32_t>> cActRecs;
  uint32_t cStart;
  uint32_t cSize;
  // 64 bits: after the last location of a range that ends at 2^32 - 1 it must not wrap to 0.
  uint64_t cPc;
  MemType cType;
  uint16_t cWidthBits;
  bool cIsOverlay;
  bool cLoadComplete;
  // Kept apart from the name so that a section with an empty name still counts as allocated.
  bool cIsAllocated;
  // Parts are keyed by the input's position in the link, not its file name:
  // two inputs may share a name (members of two libraries, say).
  std::list<uint32_t> cLoadedInputs;
  std::map<uint32_t, uint32_t> cLoadedStart;
  std::map<uint32_t, uint32_t> cLoadedSize;
};

#endif
