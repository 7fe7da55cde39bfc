// One section into one region of a list: relocatable or absolute, in a region
// that the command file names or in one that the linker chooses.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "AllocationMessages.h"
#include "Debug.h"
#include "Linker.h"
#include "NameLookup.h"
#include "StringHelpers.h"

std::string lengthText(uint64_t length) {
  if (length <= 0xFFFFFFFFull)
    return hexPrint(static_cast<uint32_t>(length), 4);
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(length));
  return text;
}

std::string cannotFitMessage(const std::string& secName, uint64_t length) {
  return "section '" + secName + "' can not fit the section. Section '" + secName + "' length=" + lengthText(length);
}

namespace {

std::string notDefinedMessage(const std::string& secName, const std::string& memName) {
  return "section '" + secName + "' has a memory '" + memName + "' which is not defined in the linker command file.";
}

bool placedTwice(const std::string& secName, const std::string& memName, std::string& err) {
  err = "section '" + secName + "' is placed twice in memory '" + memName + "'.";
  return false;
}

const uint64_t kLargestLength = 0xFFFFFFFFull;

} // namespace

// Code stays on instruction words where program memory counts bytes.
uint16_t Linker::alignmentOf(const std::string& secName) const {
  if (cRomWidthBits != 8)
    return 1;
  std::map<std::string, Coff::ScnType>::const_iterator type = cScnType.find(secName);
  return type != cScnType.end() && type->second == Coff::code ? 2 : 1;
}

// The region has agreed that the section fits; it refuses only a name that it
// holds already, which a link whose inputs use the linker's own section names
// could bring, so that is an error too.
bool Linker::placeIn(Memory& region, const std::string& secName, uint64_t size, bool overlay, uint16_t alignment,
                     std::string& err) {
  if (!region.allocateSection(secName, static_cast<uint32_t>(size), overlay, alignment))
    return placedTwice(secName, region.getName(), err);
  cScnMem[secName] = &region;
  return true;
}

bool Linker::allocateRelAssigned(std::list<Memory>& regions, const std::string& memName, const std::string& secName,
                                 uint64_t size, bool overlay, std::string& err) {
  std::list<Memory>::iterator region;
  if (!hasName(regions, region, memName)) {
    err = notDefinedMessage(secName, memName);
    return false;
  }
  uint16_t alignment = alignmentOf(secName);
  if (size > kLargestLength || !region->canFit(static_cast<uint32_t>(size), alignment)) {
    err = "section '" + secName + "' has a memory '" + memName + "' which can not fit the section. Section '" +
          secName + "' length=" + lengthText(size) + ".";
    return false;
  }
  if (Debug("Linker::allocateRelAssigned"))
    std::printf("%s -> %s\n", secName.c_str(), memName.c_str());
  return placeIn(*region, secName, size, overlay, alignment, err);
}

// The region whose largest hole is the smallest that holds the section, and in
// it the smallest hole; regions of equal largest holes in command-file order.
bool Linker::allocateRelUnassigned(std::list<Memory>& regions, const std::string& secName, uint64_t size,
                                   bool overlay, std::string& err) {
  std::vector<std::pair<Memory*, uint64_t>> candidates;
  for (Memory& region : regions)
    if (!region.isProtected() && region.largestHole() != 0)
      candidates.emplace_back(&region, region.largestHole());
  std::stable_sort(candidates.begin(), candidates.end(), memsize_less);

  uint16_t alignment = alignmentOf(secName);
  if (size <= kLargestLength)
    for (const std::pair<Memory*, uint64_t>& candidate : candidates)
      if (candidate.first->canFit(static_cast<uint32_t>(size), alignment)) {
        if (Debug("Linker::allocateRelUnassigned"))
          std::printf("%s -> %s\n", secName.c_str(), candidate.first->getName().c_str());
        return placeIn(*candidate.first, secName, size, overlay, alignment, err);
      }
  err = cannotFitMessage(secName, size);
  return false;
}

namespace {

bool isOddCodeStart(uint16_t alignment, uint32_t start, const std::string& secName, std::string& err) {
  if (alignment != 2 || start % 2 == 0)
    return false;
  err = "Absolute code section '" + secName + "' must start at a word-aligned address.";
  return true;
}

std::string absoluteText(const std::string& secName, uint32_t start, uint32_t size) {
  return "Section '" + secName + "' start=" + hexPrint(start, 4) + ", length=" + hexPrint(size, 4);
}

} // namespace

bool Linker::allocateAbsAssigned(std::list<Memory>& regions, const std::string& memName, const std::string& secName,
                                 uint32_t start, uint32_t size, bool overlay, std::string& err) {
  if (isOddCodeStart(alignmentOf(secName), start, secName, err))
    return false;
  std::list<Memory>::iterator region;
  if (!hasName(regions, region, memName)) {
    err = notDefinedMessage(secName, memName);
    return false;
  }
  if (!region->canFit(start, size)) {
    err = "section '" + secName + "' has a memory '" + memName + "' which can not fit the absolute section. " +
          absoluteText(secName, start, size) + ".";
    return false;
  }
  if (!region->allocateAbsSection(secName, start, size, overlay))
    return placedTwice(secName, memName, err);
  cScnMem[secName] = &*region;
  return true;
}

// The first region in command-file order that holds the section at its
// address, protected or not.
bool Linker::allocateAbsUnassigned(std::list<Memory>& regions, const std::string& secName, uint32_t start,
                                   uint32_t size, bool overlay, std::string& err) {
  if (isOddCodeStart(alignmentOf(secName), start, secName, err))
    return false;
  for (Memory& region : regions)
    if (region.canFit(start, size)) {
      if (!region.allocateAbsSection(secName, start, size, overlay))
        return placedTwice(secName, region.getName(), err);
      cScnMem[secName] = &region;
      return true;
    }
  err = "section '" + secName + "' can not fit the absolute section. " + absoluteText(secName, start, size);
  return false;
}
