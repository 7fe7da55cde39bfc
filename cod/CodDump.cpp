/*
 * Prints a whole COD image as text, table by table, leaving the format of each record to that
 * record's own print. It only reads the containers, in an order that differs from the file's: code
 * blocks, which are numbered right after the directories, come last here.
 */
#include "Cod.h"

// Numbered groups print one heading per element of their own vector, whatever
// the number of directories.
void Cod::print(std::ostream& os) const {
  for (std::size_t i = 0; i < cDirectory.size(); ++i) {
    os << "Directory[" << i << "]=" << '\n';
    cDirectory[i].print(os);
  }
  for (const Symbol& symbol : cSymbols)
    symbol.print(os);
  for (const SourceName& sourceName : cSourceNames)
    sourceName.print(os);
  for (std::size_t j = 0; j < cLineInfoTable.size(); ++j) {
    os << "LineInfoTable[" << j << "]=" << '\n';
    for (const LineInfo& line : cLineInfoTable[j])
      line.print(os);
  }
  for (std::size_t k = 0; k < cMemoryMapList.size(); ++k) {
    os << "MemoryMapList[" << k << "]=" << '\n';
    for (const MemoryMap& range : cMemoryMapList[k])
      range.print(os);
  }
  for (const LongSymbol& symbol : cLongSymbols)
    symbol.print(os);
  for (const LocalGroup& group : cLocalGroups)
    group.print(os);
  for (const DebugMsg& message : cDebugMsgs)
    message.print(os);
  for (std::size_t l = 0; l < cRawDataMap.size(); ++l) {
    os << "RawDataMap[" << l << "]=" << '\n';
    // Slots print in rising order and those without code are absent, so gaps between the indexes
    // are normal.
    for (const auto& slot : cRawDataMap[l]) {
      os << "Code Index=" << slot.first << '\n';
      slot.second.print(os);
    }
  }
}
