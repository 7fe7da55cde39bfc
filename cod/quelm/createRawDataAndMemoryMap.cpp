#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "Coff2Cod.h"
#include "Error.h"
#include "Invariant.h"
#include "ScnAddr.h"

namespace {

const uint64_t kPageSize = 0x10000;
const uint32_t kSlotSize = 512;
// HighAddr and the directory's block number are signed 16-bit fields.
const uint64_t kLastPage = 0x7FFF;

// Code and ROM data with at least one byte, by ascending address; the stable
// sort keeps name order among sections at one address.
std::vector<ScnAddr> selectSections(Coff& coff) {
  std::vector<ScnAddr> sections;
  for (const auto& section : coff.cScnHdr) {
    Coff::ScnType type = Coff::getScnType(section.second);
    if (type != Coff::code && type != Coff::romdata)
      continue;
    auto contents = coff.cRawData.find(section.first);
    if (contents == coff.cRawData.end() || contents->second.size() == 0)
      continue;
    sections.push_back(ScnAddr(section.first, section.second.s_paddr));
  }
  std::stable_sort(sections.begin(), sections.end(), scnaddr_less);
  return sections;
}

} // namespace

void Coff2Cod::addPageTables() {
  cMemoryMapList.emplace_back();
  cRawDataMap.emplace_back();
  cLineInfoTable.emplace_back();
}

bool Coff2Cod::createRawDataAndMemoryMap(Coff& coff) {
  addPageTables(); // those of directory 0
  std::vector<ScnAddr> sections = selectSections(coff);
  if (sections.empty()) {
    Error::report(Error::error, "Coff2Cod::createRawDataAndMemoryMap()",
                  "Coff file '" + coff.cFileName + "' must contain at least one 'code' or 'romdata' section.", false);
    return false;
  }
  for (const ScnAddr& section : sections)
    if (!placeSection(coff, section.cScnName, section.cAddr))
      return false;
  return true;
}

// One memory range per page that the section touches, and its bytes copied
// into the code blocks of those pages.
bool Coff2Cod::placeSection(Coff& coff, const std::string& name, uint32_t paddr) {
  const Data& contents = coff.cRawData.find(name)->second;
  const uint64_t first = uint64_t(cBytesPerWord) * paddr;
  const uint64_t last = first + contents.size() - 1;
  const uint64_t firstPage = first / kPageSize;
  const uint64_t lastPage = last / kPageSize;
  // Computed in 64 bits: a section beyond what the pages of a COD file can
  // address is refused instead of wrapping onto page 0.
  if (lastPage > kLastPage) {
    Error::report(Error::error, "Coff2Cod::createRawDataAndMemoryMap()",
                  "Coff file '" + coff.cFileName + "' has section '" + name +
                      "' beyond the program memory that a Cod file can address.",
                  false);
    return false;
  }
  // Every page up to the highest gets its directory, also one without code.
  while (lastPage >= cDirectory.size()) {
    Directory directory;
    directory.HighAddr = static_cast<int16_t>(cDirectory.size());
    cDirectory.push_back(directory);
    addPageTables();
  }

  uint32_t placed = 0;
  for (uint64_t page = firstPage; page <= lastPage; ++page) {
    uint32_t start = page == firstPage ? static_cast<uint32_t>(first % kPageSize) : 0;
    uint32_t end = page == lastPage ? static_cast<uint32_t>(last % kPageSize) : 0xFFFF;
    // The range covers the whole last word, even when the section's bytes
    // end one short of it.
    uint32_t rangeLast = end + (end + 1) % cBytesPerWord;
    cMemoryMapList[page].push_back(MemoryMap(static_cast<int16_t>(start), static_cast<int16_t>(rangeLast)));
    std::map<int, Block>& blocks = cRawDataMap[page];
    for (uint32_t slot = start / kSlotSize; slot <= end / kSlotSize; ++slot) {
      uint32_t from = slot == start / kSlotSize ? start % kSlotSize : 0;
      uint32_t to = slot == end / kSlotSize ? end % kSlotSize : kSlotSize - 1;
      uint32_t count = to - from + 1;
      INVARIANT(uint64_t(placed) + count <= contents.size());
      std::memcpy(blocks[static_cast<int>(slot)].Bytes + from, contents.bytes() + placed, count);
      placed += count;
    }
  }
  return true;
}
