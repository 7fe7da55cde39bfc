/*
 * Collects the records of a COD image as a file is read, and packs tables into blocks for writing.
 * Each reader hook gets an untyped context and casts it back, so the caller must pass exactly the
 * type that the hook expects. The block list functions go the other way, from the containers to
 * lists of 512-byte blocks.
 */
#include "Cod.h"

#include "BlockPacker.h"
#include "TextField.h"

Cod::Cod() {}

std::string Cod::fileName() const {
  // Needs at least one directory, since front() of an empty vector is undefined; preWrite checks
  // the image's shape before it calls this.
  const Directory& first = cDirectory.front();
  return fieldText(first.SourceLen, first.Source, sizeof first.Source);
}

void Cod::makeSymbolHook(void* context, Symbol& record) {
  static_cast<Cod*>(context)->cSymbols.push_back(record);
}

void Cod::makeSourceNameHook(void* context, SourceName& record) {
  static_cast<Cod*>(context)->cSourceNames.push_back(record);
}

void Cod::makeLineInfoHook(void* context, LineInfo& record) {
  static_cast<std::list<LineInfo>*>(context)->push_back(record);
}

void Cod::makeMemoryMapHook(void* context, MemoryMap& record) {
  static_cast<std::list<MemoryMap>*>(context)->push_back(record);
}

void Cod::makeLongSymbolHook(void* context, LongSymbol& record) {
  static_cast<Cod*>(context)->cLongSymbols.push_back(record);
}

void Cod::makeLocalGroupHook(void* context, LocalGroup& record) {
  static_cast<Cod*>(context)->cLocalGroups.push_back(record);
}

void Cod::makeDebugMsgHook(void* context, DebugMsg& record) {
  static_cast<Cod*>(context)->cDebugMsgs.push_back(record);
}

void Cod::makeRawDataBlockList(const std::map<int, Block>& rawData, std::list<Block>& blocks) {
  blocks.clear();
  // The map yields its blocks in rising slot order, the same order in which numberCodeBlocks hands
  // out their numbers.
  for (const auto& slot : rawData)
    blocks.push_back(slot.second);
}

void Cod::makeLocalGroupBlockList(const std::list<LocalGroup>& groups, std::list<Block>& blocks) {
  // Entries are placed one by one, so a group may go on in the next block
  // without a second header.
  BlockPacker packer(blocks);
  for (const LocalGroup& group : groups) {
    group.storeHeader(packer.place(LocalGroup::EntrySize));
    for (const Symbol& symbol : group.Symbols)
      symbol.store(packer.place(LocalGroup::EntrySize));
  }
}

void Cod::makeLongSymbolBlockList(const std::list<LongSymbol>& symbols, std::list<Block>& blocks) {
  makeBlockList(symbols, blocks);
}

void Cod::makeDebugMsgBlockList(const std::list<DebugMsg>& messages, std::list<Block>& blocks) {
  makeBlockList(messages, blocks);
}
