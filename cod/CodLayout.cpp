#include "CodLayout.h"

#include <cstdio>
#include <sstream>

#include "BlockPacker.h"
#include "Cod.h"
#include "Error.h"
#include "Invariant.h"
#include "Clock.h"
#include "TextField.h"

// The layout of a COD file: how many blocks each table takes, and the block
// numbers, directory chain and stamps that preWrite sets from those counts.

namespace {

int countLocalGroupBlocks(const std::list<LocalGroup>& groups) {
  BlockFill fill;
  for (const LocalGroup& group : groups) {
    fill.place(LocalGroup::EntrySize);
    for (std::size_t i = 0; i < group.Symbols.size(); ++i)
      fill.place(LocalGroup::EntrySize);
  }
  return fill.blocks();
}

// Hands out block numbers in file order.
class BlockNumbers {
public:
  explicit BlockNumbers(int first) : cNext(first) {}
  int take() { return cNext++; }
  // Sets first and last of a table of `blocks` blocks; both 0 when it has none.
  void range(int blocks, int16_t& first, int16_t& last) {
    first = static_cast<int16_t>(blocks > 0 ? cNext : 0);
    last = static_cast<int16_t>(blocks > 0 ? cNext + blocks - 1 : 0);
    cNext += blocks;
  }

private:
  int cNext;
};

void numberCodeBlocks(Cod& cod, BlockNumbers& numbers) {
  for (std::size_t page = 0; page < cod.cRawDataMap.size(); ++page) {
    Directory& directory = cod.cDirectory[page];
    // A slot without code must not keep a number that now names another block.
    for (int16_t& entry : directory.Index)
      entry = 0;
    for (const auto& slot : cod.cRawDataMap[page])
      directory.Index[slot.first] = static_cast<int16_t>(numbers.take());
  }
}

void chainDirectories(Cod& cod) {
  for (std::size_t i = 0; i < cod.cDirectory.size(); ++i)
    cod.cDirectory[i].NextDir = static_cast<int16_t>(i + 1 < cod.cDirectory.size() ? i + 1 : 0);
}

// Empty tables get the range 0 to 0 outright, so that an image read back from
// a file and written again cannot keep a range that names other blocks.
void numberTables(Cod& cod, const BlockCounts& counts, BlockNumbers& numbers) {
  Directory& first = cod.cDirectory.front();
  numbers.range(counts.numSymbolBlock, first.SymTab, first.SymEnd);
  numbers.range(counts.numSourceNameBlock, first.NamTab, first.NamEnd);
  for (std::size_t page = 0; page < cod.cDirectory.size(); ++page)
    numbers.range(counts.lineInfoBlocks[page], cod.cDirectory[page].LineTab, cod.cDirectory[page].LineEnd);
  numbers.range(counts.numLocalGroupBlock, first.LocalVars, first.LocalEnd);
  for (std::size_t page = 0; page < cod.cDirectory.size(); ++page)
    numbers.range(counts.memMapBlocks[page], cod.cDirectory[page].MemMapOfs, cod.cDirectory[page].MemMapEnd);
  numbers.range(counts.numLongBlock, first.LSymTab, first.LSymEnd);
  numbers.range(counts.numDebugBlock, first.MessTab, first.MessEnd);
}

// "%d%b%y" and "%H%M" of the local time, with English month names whatever the locale.
void stampDateAndTime(Directory& first) {
  platform::CalendarTime now = platform::localCalendar(platform::now());
  char date[16];
  std::snprintf(date, sizeof date, "%02d%s%02d", now.day, platform::monthName(now.month), now.year % 100);
  setText(first.DateLen, first.Date, std::string(date).substr(0, sizeof first.Date));
  first.Time = static_cast<int16_t>(now.hour * 100 + now.minute);
}

} // namespace

BlockCounts BlockCounts::of(const Cod& cod) {
  BlockCounts counts;
  counts.numDirectoryBlock = static_cast<int>(cod.cDirectory.size());
  for (const std::map<int, Block>& page : cod.cRawDataMap)
    counts.numRawDataBlock += static_cast<int>(page.size());
  counts.numSymbolBlock = countBlocks(cod.cSymbols);
  counts.numSourceNameBlock = countBlocks(cod.cSourceNames);
  for (const std::list<LineInfo>& page : cod.cLineInfoTable) {
    counts.lineInfoBlocks.push_back(countBlocks(page));
    counts.numLineInfoBlock += counts.lineInfoBlocks.back();
  }
  counts.numLocalGroupBlock = countLocalGroupBlocks(cod.cLocalGroups);
  for (const std::list<MemoryMap>& page : cod.cMemoryMapList) {
    counts.memMapBlocks.push_back(countBlocks(page));
    counts.numMemMapBlock += counts.memMapBlocks.back();
  }
  counts.numLongBlock = countBlocks(cod.cLongSymbols);
  counts.numDebugBlock = countBlocks(cod.cDebugMsgs);
  return counts;
}

int64_t BlockCounts::total() const {
  return int64_t(numDirectoryBlock) + numRawDataBlock + numSymbolBlock + numSourceNameBlock +
         numLineInfoBlock + numLocalGroupBlock + numMemMapBlock + numLongBlock + numDebugBlock;
}

bool BlockCounts::fitBlockNumbers(const std::string& name, const char* where) const {
  if (total() <= Cod::MaxBlocks)
    return true;
  std::ostringstream message;
  message << "Cod file '" << name << "' would need " << total() << " blocks; at most " << Cod::MaxBlocks
          << " can be numbered.";
  Error::report(Error::error, where, message, false);
  return false;
}

void checkImageShape(const Cod& cod) {
  std::size_t pages = cod.cDirectory.size();
  INVARIANT(pages >= 1);
  INVARIANT(cod.cLineInfoTable.size() == pages && cod.cMemoryMapList.size() == pages &&
            cod.cRawDataMap.size() == pages);
  for (const std::map<int, Block>& page : cod.cRawDataMap)
    INVARIANT(page.empty() || (page.begin()->first >= 0 && page.rbegin()->first < Directory::IndexEntries));
}

bool Cod::preWrite() {
  checkImageShape(*this);
  return preWrite(fileName());
}

bool Cod::preWrite(const std::string& name) {
  checkImageShape(*this);
  BlockCounts counts = BlockCounts::of(*this);
  if (!counts.fitBlockNumbers(name, "Cod::preWrite()"))
    return false;
  BlockNumbers numbers(counts.numDirectoryBlock);
  numberCodeBlocks(*this, numbers);
  chainDirectories(*this);
  numberTables(*this, counts, numbers);
  stampDateAndTime(cDirectory.front());
  return true;
}
