#include <cstdio>

#include "CodLayout.h"
#include "Cod.h"
#include "Platform.h"
#include "TextField.h"

namespace {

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
