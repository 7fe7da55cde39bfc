/*
 * Writes an image as a run of fixed-size blocks: the directories first, then the tables in one set
 * order. The block numbers inside the directories are settled beforehand and nothing is renumbered
 * here, so the order of the writes is what makes those numbers true. Each table is packed into a
 * list of blocks and written before the next one is packed. The output goes through an AtomicFile,
 * and success is reported only after its commit.
 */
#include "Cod.h"

#include "BlockPacker.h"
#include "CodLayout.h"
#include "Error.h"
#include "OutputFile.h"
#include "TextField.h"

namespace {

void reportWriteError(const std::string& where, const std::string& text) {
  Error::report(Error::error, where, text, false);
}

// The first directory lands in block 0, where CodReader starts to follow the chain.
bool writeDirectories(std::FILE* file, const std::string& name, const std::vector<Directory>& directories) {
  unsigned char bytes[Block::Size];
  for (const Directory& directory : directories) {
    directory.store(bytes);
    if (std::fwrite(bytes, Block::Size, 1, file) != 1) {
      reportWriteError("Cod::write()", "Could not write directory in Cod file '" + name + "'.");
      return false;
    }
  }
  return true;
}

// In the order in which preWrite numbered the blocks; one list of blocks at a
// time, so only one table is ever held packed.
bool writeTables(const Cod& cod, std::FILE* file, const std::string& name) {
  std::list<Block> blocks;
  // A page without code packs to an empty list and adds no block.
  for (const std::map<int, Block>& page : cod.cRawDataMap) {
    Cod::makeRawDataBlockList(page, blocks);
    if (!Cod::writeBlockList(file, name, blocks, "code"))
      return false;
  }
  makeBlockList(cod.cSymbols, blocks);
  if (!Cod::writeBlockList(file, name, blocks, "symbol"))
    return false;
  makeBlockList(cod.cSourceNames, blocks);
  if (!Cod::writeBlockList(file, name, blocks, "source name"))
    return false;
  for (const std::list<LineInfo>& page : cod.cLineInfoTable) {
    makeBlockList(page, blocks);
    if (!Cod::writeBlockList(file, name, blocks, "line info"))
      return false;
  }
  // Local groups stand between line info and memory maps; moving them would shift the later blocks
  // away from their numbers.
  Cod::makeLocalGroupBlockList(cod.cLocalGroups, blocks);
  if (!Cod::writeBlockList(file, name, blocks, "local group"))
    return false;
  for (const std::list<MemoryMap>& page : cod.cMemoryMapList) {
    makeBlockList(page, blocks);
    if (!Cod::writeBlockList(file, name, blocks, "memory map"))
      return false;
  }
  Cod::makeLongSymbolBlockList(cod.cLongSymbols, blocks);
  if (!Cod::writeBlockList(file, name, blocks, "long symbol"))
    return false;
  Cod::makeDebugMsgBlockList(cod.cDebugMsgs, blocks);
  return Cod::writeBlockList(file, name, blocks, "debug msg");
}

} // namespace

// Needs at least one directory, as front() of an empty vector is undefined.
std::string Cod::fileName() const {
  const Directory& first = cDirectory.front();
  return fieldText(first.SourceLen, first.Source, sizeof first.Source);
}

// The map yields slots in ascending order and empty slots take no block: slots 0, 1 and 5 give
// three blocks, whose slot numbers survive only in the directory's Index.
void Cod::makeRawDataBlockList(const std::map<int, Block>& rawData, std::list<Block>& blocks) {
  blocks.clear();
  for (const auto& slot : rawData)
    blocks.push_back(slot.second);
}

void Cod::makeLocalGroupBlockList(const std::list<LocalGroup>& groups, std::list<Block>& blocks) {
  // Entries are placed one by one, so a group may go on in the next block
  // without a second header.
  BlockPacker packer(blocks);
  for (const LocalGroup& group : groups) {
    // A group without symbols still stores its header, so its address range is kept.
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

bool Cod::writeBlockList(std::FILE* file, const std::string& name, const std::list<Block>& blocks,
                         const std::string& kind) {
  for (const Block& block : blocks) {
    if (std::fwrite(block.Bytes, Block::Size, 1, file) != 1) {
      reportWriteError("Cod::writeBlockList()",
                       "Could not write " + kind + " block in Cod file '" + name + "'.");
      return false;
    }
  }
  return true;
}

bool Cod::write() {
  // Must come before fileName(), which reads the first directory.
  checkImageShape(*this);
  return write(fileName());
}

bool Cod::write(const std::string& name) {
  checkImageShape(*this);
  // preWrite has refused such an image already; never write wrapped block numbers.
  if (!BlockCounts::of(*this).fitBlockNumbers(name, "Cod::write()"))
    return false;
  // Opened only once the image has passed its checks, so a refused image does not get this far.
  platform::AtomicFile output(name);
  if (output.file() == nullptr) {
    reportWriteError("Cod::write()", "Could not open Cod file '" + name + "' for writing.");
    return false;
  }
  if (!writeDirectories(output.file(), name, cDirectory) || !writeTables(*this, output.file(), name))
    return false;
  // A successful fwrite may leave bytes in the stdio buffer, so the image counts as written only
  // when commit() succeeds.
  if (!output.commit()) {
    reportWriteError("Cod::write()", "Could not write Cod file '" + name + "'.");
    return false;
  }
  return true;
}
