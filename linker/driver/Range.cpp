/*
 * Follows a stretch of target memory from free hole to filled section. allocate or allocateActRecs
 * cuts the range down to the section and hands back the rest as holes; load then places each
 * input's part, with cPc as the next free location. Byte lengths turn into locations through locs,
 * which needs a nonzero width. Sums near the top of the address space are kept from wrapping,
 * since a range may end at 0xFFFFFFFF.
 */
#include "Range.h"

#include "Invariant.h"
#include "StringHelpers.h"

Range::Range()
    : cStart(0), cSize(0), cPc(0), cType(ram), cWidthBits(8), cIsOverlay(false), cLoadComplete(false),
      cIsAllocated(false) {}

Range::Range(uint32_t start, uint32_t size, MemType type, uint16_t widthBits)
    : cStart(start), cSize(size), cPc(start), cType(type), cWidthBits(widthBits), cIsOverlay(false),
      cLoadComplete(false), cIsAllocated(false) {
  // The sum may reach 2^32 itself: start 0xFFFFFFF0 with size 0x10 ends at 0xFFFFFFFF.
  INVARIANT(static_cast<uint64_t>(start) + size <= 0x100000000ull);
}

uint32_t Range::getEnd() const {
  INVARIANT(cSize > 0);
  return cStart + (cSize - 1);
}

uint32_t Range::actRecOffset(const std::string& secName) const {
  // A plain section has no map, and an unknown name is no error: both give offset 0, the start of
  // the range.
  if (!cActRecs)
    return 0;
  std::map<std::string, uint32_t>::const_iterator found = cActRecs->find(secName);
  return found == cActRecs->end() ? 0 : found->second;
}

uint32_t Range::getStart(const std::string& secName) const { return cStart + actRecOffset(secName); }

uint32_t Range::getStart(uint32_t input, const std::string& secName) const {
  INVARIANT(isLoaded(input));
  return cLoadedStart.at(input) + actRecOffset(secName);
}

uint16_t Range::bytesPerLocation() const {
  INVARIANT(cWidthBits != 0);
  return static_cast<uint16_t>((cWidthBits + 7) / 8);
}

uint64_t Range::size() const { return static_cast<uint64_t>(bytesPerLocation()) * cSize; }

uint32_t Range::size(uint32_t input) const {
  INVARIANT(isLoaded(input));
  return cLoadedSize.at(input);
}

uint32_t Range::locs(uint32_t length) const {
  uint16_t perLocation = bytesPerLocation();
  // Five bytes at two per location need three locations. Adding perLocation - 1 before dividing
  // could wrap for lengths near 2^32.
  return length / perLocation + (length % perLocation != 0 ? 1 : 0);
}

uint64_t Range::alignedStart(uint16_t alignment) const {
  INVARIANT(alignment >= 1);
  uint32_t misalignment = cStart % alignment;
  return misalignment == 0 ? cStart : static_cast<uint64_t>(cStart) + (alignment - misalignment);
}

bool Range::canFit(uint32_t length, uint16_t alignment) const {
  INVARIANT(alignment >= 1);
  if (length == 0)
    return true;
  if (cSize == 0)
    return false;
  // The skipped locations and the section are both counted in locations, so
  // that the aligned section always ends inside the range.
  uint64_t skip = alignedStart(alignment) - cStart;
  // skip is compared first, as the unsigned difference would wrap. With skip 3 and size 8, five
  // locations remain, enough for 10 bytes at two each.
  return skip <= cSize && cSize - skip >= locs(length);
}

bool Range::canFit(uint32_t start, uint32_t length) const {
  uint32_t n = locs(length);
  if (length == 0)
    return true;
  if (cSize == 0 || start < cStart)
    return false;
  // Computed in 64 bits, so a section running past 0xFFFFFFFF is refused rather than wrapping to a
  // low address that seems to fit.
  return static_cast<uint64_t>(start) + n - 1 <= getEnd();
}

void Range::split(uint32_t start, uint32_t length, std::list<Range>& holes) {
  if (length == 0) {
    // The section occupies nothing: the whole old extent stays free.
    if (cSize > 0)
      holes.push_back(Range(cStart, cSize, cType, cWidthBits));
    cStart = start;
    cPc = start;
    cSize = 0;
    return;
  }
  uint32_t n = locs(length);
  uint32_t oldStart = cStart;
  // Read before the fields change. Cutting 0x20 one-byte locations at 0x140 out of 0x100 to 0x1FF
  // leaves the holes 0x100 to 0x13F and 0x160 to 0x1FF.
  uint32_t oldEnd = getEnd();
  uint32_t last = start + (n - 1);
  cStart = start;
  cPc = start;
  cSize = n;
  if (start != oldStart)
    holes.push_back(Range(oldStart, start - oldStart, cType, cWidthBits));
  // When last is 0xFFFFFFFF it equals oldEnd, so last + 1 is not computed and cannot wrap.
  if (last != oldEnd)
    holes.push_back(Range(last + 1, oldEnd - last, cType, cWidthBits));
}

void Range::allocate(const std::string& name, uint32_t start, uint32_t length, std::list<Range>& holes,
                     bool isOverlay) {
  INVARIANT(!isAllocated());
  INVARIANT(canFit(start, length));
  cAllocName = name;
  cIsOverlay = isOverlay;
  cIsAllocated = true;
  split(start, length, holes);
}

void Range::allocateActRecs(const std::multiset<std::pair<std::string, uint32_t>>& actRecs, uint32_t start,
                            uint32_t length, std::list<Range>& holes) {
  INVARIANT(!isAllocated());
  INVARIANT(canFit(start, length));
  // Ascending by name, then offset: a name given twice keeps its larger offset.
  auto offsets = std::make_shared<std::map<std::string, uint32_t>>();
  for (const std::pair<std::string, uint32_t>& record : actRecs)
    (*offsets)[record.first] = record.second;
  // Without records the range is split but stays unallocated, so load must not be called on it.
  cIsAllocated = !offsets->empty();
  cActRecs = std::move(offsets);
  split(start, length, holes);
}

bool Range::isLoaded(uint32_t input) const { return cLoadedStart.count(input) != 0; }

void Range::record(uint32_t input, uint32_t start, uint32_t length) {
  cLoadedInputs.push_back(input);
  cLoadedStart[input] = start;
  cLoadedSize[input] = length;
}

bool Range::load(uint32_t input, uint32_t length) {
  INVARIANT(isAllocated());
  if (isLoaded(input) || (length != 0 && cLoadComplete))
    return false;
  uint64_t newPc = cPc + locs(length);
  if (newPc > static_cast<uint64_t>(cStart) + cSize)
    return false;
  record(input, static_cast<uint32_t>(cPc), length);
  // cPc stays put, so overlaid parts all begin at the start of the range.
  if (cIsOverlay)
    return true;
  // getEnd may not be called on an empty range, which is complete after its first part.
  if (cSize == 0) {
    cLoadComplete = true;
  } else {
    cPc = newPc;
    cLoadComplete = cPc > getEnd();
  }
  return true;
}

bool Range::load(uint32_t input, uint32_t start, uint32_t length) {
  INVARIANT(isAllocated());
  if (isLoaded(input) || cLoadComplete || start != cStart)
    return false;
  // An overlaid part may be shorter than the range; otherwise it must fill it exactly, so a single
  // absolute part completes it.
  if (cIsOverlay ? locs(length) > cSize : locs(length) != cSize)
    return false;
  record(input, cStart, length);
  if (cIsOverlay)
    return true;
  cLoadComplete = true;
  if (cSize > 0)
    cPc = static_cast<uint64_t>(getEnd()) + 1;
  return true;
}

void Range::print(std::ostream& os) const {
  if (!cActRecs || cActRecs->empty()) {
    os << "  " << cAllocName;
  } else {
    os << " ";
    for (const std::pair<const std::string, uint32_t>& record : *cActRecs)
      os << " " << record.first << "+" << hexPrint(record.second, 4);
  }
  os << " start=" << hexPrint(cStart, 4);
  // size() needs a width; without one the extent is shown in locations.
  if (cWidthBits != 0)
    os << " size=" << hexPrint(static_cast<uint32_t>(size()), 4);
  else
    os << " locations=" << hexPrint(cSize, 4);
  if (cSize > 0)
    os << " end=" << hexPrint(getEnd(), 4);
  os << " pc=" << hexPrint(static_cast<uint32_t>(cPc), 4) << " type=" << (cType == rom ? "rom" : "ram")
     << " overlay=" << cIsOverlay << '\n';
  for (uint32_t input : cLoadedInputs) {
    uint32_t start = cLoadedStart.at(input);
    uint32_t length = cLoadedSize.at(input);
    os << "    input " << input << " start=" << hexPrint(start, 4) << " size=" << hexPrint(length, 4);
    if (length > 0)
      os << " end=" << hexPrint(start + locs(length) - 1, 4);
    os << '\n';
  }
}
