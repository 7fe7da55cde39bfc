/*
 * Keeps the space of one memory region: free holes in cHoles and placed sections, by name, in
 * cAllocated. An allocation checks the request first, then sorts the holes, takes one out, lets
 * the Range cut the section from it, files that range and gives the leftovers back as holes.
 * Loading comes afterwards and records each input's part inside the section's range, from which
 * the loaded positions are then read. Locations have width 0 until setRangeWidths is called.
 */
#include "Memory.h"

#include "Invariant.h"
#include "StringHelpers.h"

// Bounds 0 and 0 are inclusive, so a default region is one data location at address 0, not an
// empty region.
Memory::Memory() : Memory(std::string(), 0, 0, ram, false, false, std::string()) {}

Memory::Memory(const std::string& name, uint32_t start, uint32_t end, MemType type, bool isProtected,
               bool hasFill, const std::string& fill)
    : cName(name), cType(type), cProtected(isProtected), cHasFill(hasFill), cFill(fill), cPhysicalStart(start),
      cPhysicalEnd(end), cWidthBits(0) {
  // The command-file reader rejects regions that start after their end or span 2^32 locations.
  INVARIANT(start <= end && end - start < 0xFFFFFFFFu);
  // The end is inclusive, hence the 1: a region from 0x20 to 0x7F starts as one hole of 0x60
  // locations. The check above keeps this sum from wrapping to 0 for a region of 2^32 locations.
  cHoles.append(Range(start, end - start + 1, type, 0));
}

// Two regions overlap when the later start is not beyond the earlier end. 0x00-0x1F and 0x1F-0x2F
// share address 0x1F and overlap; 0x00-0x1F and 0x20-0x2F do not.
bool Memory::overlap(const Memory& other) const {
  uint32_t laterStart = cPhysicalStart > other.cPhysicalStart ? cPhysicalStart : other.cPhysicalStart;
  uint32_t earlierEnd = cPhysicalEnd < other.cPhysicalEnd ? cPhysicalEnd : other.cPhysicalEnd;
  return laterStart <= earlierEnd;
}

bool Memory::isAllocated(const std::string& secName) const {
  std::map<std::string, Range>::const_iterator range = cAllocated.find(secName);
  return range != cAllocated.end() && range->second.isAllocated();
}

bool Memory::isLoaded(uint32_t input, const std::string& secName) const {
  std::map<std::string, Range>::const_iterator range = cAllocated.find(secName);
  return range != cAllocated.end() && range->second.isLoaded(input);
}

// Length 0 fits even when no hole is left, so callers must be ready for a null hole after a true
// answer.
bool Memory::canFit(uint32_t length, uint16_t alignment) const {
  return length == 0 || cHoles.bestFit(length, alignment) != nullptr;
}

// The type of the second argument selects the overload: uint16_t is an alignment, uint32_t a
// length at a fixed start. A plain int literal would be ambiguous, hence the cast in
// allocateActRecs.
bool Memory::canFit(uint32_t start, uint32_t length) const {
  return length == 0 || cHoles.containing(start, length) != nullptr;
}

uint64_t Memory::largestHole() const {
  const Range* largest = cHoles.largest();
  return largest == nullptr ? 0 : largest->size();
}

// One incomplete range is enough for false; a region in which nothing was placed counts as
// complete.
bool Memory::loadComplete() const {
  for (const std::pair<const std::string, Range>& range : cAllocated)
    if (!range.second.loadComplete())
      return false;
  return true;
}

// The name is passed on to the Range because several activation records can share one range.
uint32_t Memory::getAllocatedStart(const std::string& secName) const {
  INVARIANT(isAllocated(secName));
  return cAllocated.at(secName).getStart(secName);
}

uint64_t Memory::getAllocatedSize(const std::string& secName) const {
  INVARIANT(isAllocated(secName));
  return cAllocated.at(secName).size();
}

uint32_t Memory::getLoadedStart(uint32_t input, const std::string& secName) const {
  INVARIANT(isLoaded(input, secName));
  return cAllocated.at(secName).getStart(input, secName);
}

uint32_t Memory::getLoadedSize(uint32_t input, const std::string& secName) const {
  INVARIANT(isLoaded(input, secName));
  return cAllocated.at(secName).size(input);
}

// Reaches the holes and the ranges made later, but not those already in cAllocated, so it belongs
// before the first placement.
void Memory::setRangeWidths(uint16_t widthBits) {
  cWidthBits = widthBits;
  cHoles.setWidths(widthBits);
}

void Memory::sortHoles() { cHoles.sort(); }

// A zero-length section needs no hole; when none is left it gets a range of
// its own that takes nothing away from the region.
Range Memory::takeHole(const Range* hole, uint32_t startWithoutHole) {
  if (hole != nullptr)
    return cHoles.remove(hole);
  return Range(startWithoutHole, 0, cType, cWidthBits);
}

void Memory::keepLeftovers(const std::list<Range>& leftovers) {
  for (const Range& leftover : leftovers)
    cHoles.append(leftover);
}

bool Memory::allocateSection(const std::string& secName, uint32_t length, bool overlay, uint16_t alignment) {
  if (cAllocated.count(secName) != 0 || !canFit(length, alignment))
    return false;
  // Leftovers of earlier placements were appended at the end of the list, so it is sorted again
  // before the hole is chosen.
  sortHoles();
  Range range = takeHole(cHoles.bestFit(length, alignment), cPhysicalStart);
  // The aligned start is computed in 64 bits because rounding up can pass the last address:
  // 0xFFFFFFFF rounded up to a multiple of 2 is 0x100000000. A range without locations has nothing
  // to align.
  uint64_t start = range.locations() == 0 ? range.getStart() : range.alignedStart(alignment);
  // Only a zero-length section can be given a hole whose aligned start does
  // not exist; it then stays at the hole's start.
  if (start > 0xFFFFFFFFull)
    start = range.getStart();
  std::list<Range> leftovers;
  range.allocate(secName, static_cast<uint32_t>(start), length, leftovers, overlay);
  // The map holds a copy, so the range is filed only after allocate has entered the section in it.
  cAllocated[secName] = range;
  keepLeftovers(leftovers);
  return true;
}

bool Memory::allocateAbsSection(const std::string& secName, uint32_t start, uint32_t length, bool overlay) {
  if (cAllocated.count(secName) != 0 || !canFit(start, length))
    return false;
  sortHoles();
  // A section of length 0 need not lie in a hole, so the first one serves, whatever its address.
  // If there is none, takeHole makes an empty range at the requested start.
  const Range* hole = length == 0 ? cHoles.first() : cHoles.containing(start, length);
  Range range = takeHole(hole, start);
  std::list<Range> leftovers;
  range.allocate(secName, start, length, leftovers, overlay);
  cAllocated[secName] = range;
  keepLeftovers(leftovers);
  return true;
}

// Places a whole set of activation records in one hole of the given length, with alignment 1; the
// Range gives the records their places within it.
bool Memory::allocateActRecs(const std::multiset<std::pair<std::string, uint32_t>>& records, uint32_t length) {
  // A bundle without records would take locations that nobody owns, and a
  // record placed here already would lose its first range.
  if (records.empty() || !canFit(length, static_cast<uint16_t>(1)))
    return false;
  // Every name is checked before a hole is taken, so a refusal leaves the region unchanged.
  for (const std::pair<std::string, uint32_t>& record : records)
    if (cAllocated.count(record.first) != 0)
      return false;
  sortHoles();
  Range range = takeHole(cHoles.bestFit(length, 1), cPhysicalStart);
  std::list<Range> leftovers;
  range.allocateActRecs(records, range.getStart(), length, leftovers);
  // Each record gets its own copy of the shared range. A later load under one name changes that
  // copy alone.
  for (const std::pair<std::string, uint32_t>& record : records)
    cAllocated[record.first] = range;
  keepLeftovers(leftovers);
  return true;
}

// The Range chooses where the input's part goes, whereas loadAbsSection prescribes the start. Both
// fail for a section that was not placed in this region.
bool Memory::loadSection(uint32_t input, const std::string& secName, uint32_t length) {
  std::map<std::string, Range>::iterator range = cAllocated.find(secName);
  return range != cAllocated.end() && range->second.load(input, length);
}

bool Memory::loadAbsSection(uint32_t input, const std::string& secName, uint32_t start,
                            uint32_t length) {
  std::map<std::string, Range>::iterator range = cAllocated.find(secName);
  return range != cAllocated.end() && range->second.load(input, start, length);
}

// Reports the holes that are free at the time of the call, so it must follow the last placement.
// The context is handed back to the callback untouched.
void Memory::fillHoles(FillCallback callback, void* context) const {
  if (!cHasFill)
    return;
  for (const Range& hole : cHoles.inListOrder())
    callback(context, cName, hole.getStart(), hole.getEnd(), cFill);
}

void Memory::print(std::ostream& os) const {
  os << "Memory: name=" << cName << " start=" << hexPrint(cPhysicalStart, 4) << " end=" << hexPrint(cPhysicalEnd, 4)
     << " type=" << (cType == rom ? "rom" : "ram") << " protected=" << cProtected << " hasFill=" << cHasFill
     << " fill=" << cFill << '\n';
  os << "---Allocated Ranges--- \n";
  for (const std::pair<const std::string, Range>& range : cAllocated)
    range.second.print(os);
  os << "---Unallocated Ranges--- \n";
  for (const Range& hole : cHoles.inListOrder())
    hole.print(os);
}

// Compares sizes alone, so regions of equal size count as equivalent and their order depends on
// whether the sort is stable.
bool memsize_less(const std::pair<Memory*, uint64_t>& a, const std::pair<Memory*, uint64_t>& b) {
  return a.second < b.second;
}

bool memsize_greater(const std::pair<Memory*, uint64_t>& a, const std::pair<Memory*, uint64_t>& b) {
  return a.second > b.second;
}
