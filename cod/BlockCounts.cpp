/*
 * Counts the blocks that each table of a COD image will take, before any is packed, by running the
 * record sizes through BlockFill, the rule that packing uses too. The layout step calls
 * checkImageShape first, then of, then fitBlockNumbers, and numbers the blocks only if that
 * succeeds.
 */
#include "CodLayout.h"

#include <sstream>

#include "BlockPacker.h"
#include "Cod.h"
#include "Error.h"
#include "Invariant.h"

namespace {

int countLocalGroupBlocks(const std::list<LocalGroup>& groups) {
  BlockFill fill;
  for (const LocalGroup& group : groups) {
    // The header takes an entry of its own, so a group of n symbols places n + 1 entries, even
    // when n is 0.
    fill.place(LocalGroup::EntrySize);
    for (std::size_t i = 0; i < group.Symbols.size(); ++i)
      fill.place(LocalGroup::EntrySize);
  }
  return fill.blocks();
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
  // Widening the first operand makes the whole sum 64-bit, so large counts cannot overflow int.
  return int64_t(numDirectoryBlock) + numRawDataBlock + numSymbolBlock + numSourceNameBlock +
         numLineInfoBlock + numLocalGroupBlock + numMemMapBlock + numLongBlock + numDebugBlock;
}

bool BlockCounts::fitBlockNumbers(const std::string& name, const char* where) const {
  // Exactly 32768 blocks still fit, as the numbers run from 0 to 32767.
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
