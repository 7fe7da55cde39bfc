#include "Cod.h"

#include <iterator>
#include <sstream>
#include <vector>

#include "Error.h"
#include "InputFile.h"

namespace {

// One read of a COD file. Blocks are read by number through one buffer, and
// each block of the file at most once: a directory chain that comes back to a
// block, or tables that share blocks, fail instead of looping or multiplying
// the records of a small file without bound.
class CodReader {
public:
  CodReader(std::istream& in, const std::string& name)
      : cIn(in), cName(name), cRead(Cod::MaxBlocks, false) {}

  bool readDirectories(Cod& cod);
  bool readTables(Cod& cod);
  bool readCodeBlocks(Cod& cod);

private:
  bool readBlock(int number);
  // The blocks first to last, both included. First 0 is an absent table; a
  // last below the first reads nothing; a negative first fails the table.
  template <class EachBlock>
  bool walkRange(int first, int last, const char* tail, EachBlock each);
  bool readLineInfo(Cod& cod);
  bool readMemoryMaps(Cod& cod);
  bool readLocalGroups(Cod& cod);
  bool fail(const char* tail);

  std::istream& cIn;
  std::string cName;
  Block cBlock;
  std::vector<bool> cRead;
};

bool CodReader::fail(const char* tail) {
  Error::report(Error::error, "Cod::make()", "Cod file '" + cName + tail, false);
  return false;
}

bool CodReader::readBlock(int number) {
  if (number < 0 || number >= Cod::MaxBlocks || cRead[number])
    return false;
  cRead[number] = true;
  cIn.clear();
  cIn.seekg(static_cast<std::streamoff>(number) * Block::Size);
  cIn.read(reinterpret_cast<char*>(cBlock.Bytes), Block::Size);
  return cIn.gcount() == Block::Size;
}

template <class EachBlock>
bool CodReader::walkRange(int first, int last, const char* tail, EachBlock each) {
  if (first == 0 || last < first)
    return true;
  if (first < 0)
    return fail(tail);
  for (int number = first; number <= last; ++number) {
    if (!readBlock(number))
      return fail(tail);
    each(cBlock);
  }
  return true;
}

bool CodReader::readDirectories(Cod& cod) {
  if (!readBlock(0))
    return fail("' does not have a properly formed first directory.");
  Directory directory;
  directory.load(cBlock.Bytes);
  cod.cDirectory.push_back(directory);
  while (directory.NextDir != 0) {
    if (!readBlock(directory.NextDir))
      return fail("' does not have a properly formed linked directory.");
    directory.load(cBlock.Bytes);
    cod.cDirectory.push_back(directory);
  }
  return true;
}

bool CodReader::readLineInfo(Cod& cod) {
  for (const Directory& directory : cod.cDirectory) {
    std::list<LineInfo> lines;
    if (!walkRange(directory.LineTab, directory.LineEnd, "' does not have a proper line info table.",
                   [&](const Block& block) { LineInfo::maker(block, Cod::makeLineInfoHook, &lines); }))
      return false;
    cod.cLineInfoTable.push_back(lines);
  }
  return true;
}

bool CodReader::readMemoryMaps(Cod& cod) {
  for (const Directory& directory : cod.cDirectory) {
    std::list<MemoryMap> ranges;
    if (!walkRange(directory.MemMapOfs, directory.MemMapEnd, "' does not have a proper memory map table.",
                   [&](const Block& block) { MemoryMap::maker(block, Cod::makeMemoryMapHook, &ranges); }))
      return false;
    cod.cMemoryMapList.push_back(ranges);
  }
  return true;
}

// The writer lets a group go on in the next block without a second header;
// the symbols that open such a block are joined to the group they continue,
// so a group comes back whole instead of split into one with addresses 0.
void readLocalGroupBlock(Cod& cod, const Block& block) {
  bool continues = !cod.cLocalGroups.empty() && block.Bytes[1] != 0 && !LocalGroup::isHeader(block.Bytes);
  if (!continues) {
    LocalGroup::maker(block, Cod::makeLocalGroupHook, &cod);
    return;
  }
  std::list<LocalGroup>::iterator previous = std::prev(cod.cLocalGroups.end());
  LocalGroup::maker(block, Cod::makeLocalGroupHook, &cod);
  std::list<LocalGroup>::iterator continuation = std::next(previous);
  previous->Symbols.splice(previous->Symbols.end(), continuation->Symbols);
  cod.cLocalGroups.erase(continuation);
}

bool CodReader::readLocalGroups(Cod& cod) {
  const Directory& first = cod.cDirectory.front();
  return walkRange(first.LocalVars, first.LocalEnd, "' does not have a proper local vars table.",
                   [&](const Block& block) { readLocalGroupBlock(cod, block); });
}

bool CodReader::readTables(Cod& cod) {
  const Directory& first = cod.cDirectory.front();
  return walkRange(first.SymTab, first.SymEnd, "' does not have a proper symbol table.",
                   [&](const Block& block) { Symbol::maker(block, Cod::makeSymbolHook, &cod); }) &&
         walkRange(first.NamTab, first.NamEnd, "' does not have a proper name table.",
                   [&](const Block& block) { SourceName::maker(block, Cod::makeSourceNameHook, &cod); }) &&
         readLineInfo(cod) && readMemoryMaps(cod) &&
         walkRange(first.LSymTab, first.LSymEnd, "' does not have a proper long symbol table.",
                   [&](const Block& block) { LongSymbol::maker(block, Cod::makeLongSymbolHook, &cod); }) &&
         readLocalGroups(cod) &&
         walkRange(first.MessTab, first.MessEnd, "' does not have a proper debug message table.",
                   [&](const Block& block) { DebugMsg::maker(block, Cod::makeDebugMsgHook, &cod); });
}

// An Index entry of 0 or below (top bit set) is a slot without code.
bool CodReader::readCodeBlocks(Cod& cod) {
  for (const Directory& directory : cod.cDirectory) {
    std::map<int, Block> slots;
    for (int slot = 0; slot < Directory::IndexEntries; ++slot) {
      if (directory.Index[slot] <= 0)
        continue;
      if (!readBlock(directory.Index[slot]))
        return fail("' does not have a proper Index.");
      slots[slot] = cBlock;
    }
    cod.cRawDataMap.push_back(slots);
  }
  return true;
}

} // namespace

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

std::unique_ptr<Cod> Cod::make(std::istream& in, const std::string& name) {
  std::unique_ptr<Cod> cod(new Cod);
  CodReader reader(in, name);
  if (!reader.readDirectories(*cod) || !reader.readTables(*cod) || !reader.readCodeBlocks(*cod))
    return nullptr;
  return cod;
}

std::unique_ptr<Cod> Cod::make(const char* name) {
  std::vector<char> bytes;
  if (!platform::readWholeFile(name, bytes)) {
    Error::report(Error::error, "Cod::make()", std::string("Could not open Cod file '") + name + "' for reading.",
                  false);
    return nullptr;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  return make(in, name);
}
