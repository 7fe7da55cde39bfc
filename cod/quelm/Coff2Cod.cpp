#include "Coff2Cod.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "Debug.h"
#include "Error.h"
#include "FileInfo.h"
#include "Invariant.h"
#include "ScnAddr.h"
#include "TextField.h"
#include "Version.h"

Coff2Cod::Coff2Cod()
    : cListOn(true), cPageLength(0), cLineCount(0), cLstFile(nullptr), cProcType(0), cInstSet(Core14),
      cBytesPerWord(2), cListTime(0), cIncludeDepth(0) {}

Cod* Coff2Cod::transform(Coff& coff, int pageLength, bool noList) {
  cPageLength = pageLength;
  cLineCount = 0;
  if (!checkProcessor(coff))
    return nullptr;
  buildLineMap(coff);
  createDirectory(coff);
  if (!createRawDataAndMemoryMap(coff))
    return nullptr;
  if (!createSourceFileInfo(coff))
    return nullptr;
  createSymbolTables(coff);
  if (!noList && !cListingSymbols.build(coff))
    return nullptr;
  return this;
}

std::vector<std::string> Coff2Cod::listingSources() const {
  std::vector<std::string> names;
  for (std::size_t index = 0; index < cListingSymbols.end(); ++index)
    if (cListingSymbols.kind(index) == ListingSymbols::file)
      names.push_back(cListingSymbols.sourceName(index));
  return names;
}

std::string Coff2Cod::codFileName(const std::string& coffFileName) {
  FileInfo input(coffFileName);
  return input.besideName(input.basename() + ".cod");
}

std::string Coff2Cod::lstFileName(const std::string& coffFileName) {
  FileInfo input(coffFileName);
  return input.besideName(input.basename() + ".lst");
}

namespace {

bool failProcessor(const Coff& coff, const std::string& tail) {
  Error::report(Error::error, "Coff2Cod::checkProcessor()", "Coff file '" + coff.cFileName + "' " + tail, false);
  return false;
}

} // namespace

// Every later step needs the processor: its name for the directory, its
// program-memory width for the byte addresses, its instruction set for the
// listing. All three come from the processor table, so the header's own
// rom_width_bits plays no part; nothing may go on with a processor made up
// for a file that names none the table knows.
bool Coff2Cod::checkProcessor(Coff& coff) {
  if (coff.cFileHdr.f_opthdr != OPTHDR_SIZE)
    return failProcessor(coff, "has no optional file header, so its processor is not known.");
  PcdProcType code = static_cast<PcdProcType>(coff.cOptHdr.proc_type & 0xFFFF);
  if (!isPcdProcTypeSupported(code)) {
    std::ostringstream tail;
    tail << "is for an unknown processor (code 0x" << std::hex << code << ").";
    return failProcessor(coff, tail.str());
  }
  cProcType = convertPcdProcType(code);
  cInstSet = getInstSet(cProcType);
  cBytesPerWord = (getRomWidth(cProcType) + 7u) / 8u;
  return true;
}

namespace {

void traceLineMap(const std::map<int32_t, std::map<int32_t, std::list<LstLine>>>& lineMap) {
  for (const auto& source : lineMap)
    for (const auto& line : source.second)
      for (const LstLine& entry : line.second)
        std::cout << "Coff2Cod::buildLineMap: source " << source.first << " line " << line.first << " section "
                  << entry.secName << " address 0x" << std::hex << entry.lineno.l_paddr << std::dec << '\n';
}

} // namespace

// Sections in name order and entries in file order: that is the order of a
// line's rows in the listing and of its line records.
void Coff2Cod::buildLineMap(Coff& coff) {
  for (const auto& section : coff.cScnHdr) {
    if (Coff::getScnType(section.second) != Coff::code)
      continue;
    auto lines = coff.cLineInfo.find(section.first);
    if (lines == coff.cLineInfo.end())
      continue;
    for (const coff_lineno& entry : lines->second)
      cLine[static_cast<int32_t>(entry.l_srcndx)][static_cast<int32_t>(entry.l_lnno)].push_back(
          LstLine(section.first, entry));
  }
  Debug trace("Coff2Cod::buildLineMap");
  if (trace)
    traceLineMap(cLine);
}

namespace {

// Source holds 63 characters. A longer path would be opened cut short, so
// the file is always written under its full name, and Source keeps what
// fits: the whole path, or else the file name alone.
std::string sourceField(const std::string& codFileName) {
  const std::size_t size = sizeof(Directory::Source);
  if (codFileName.size() <= size)
    return codFileName;
  return FileInfo(codFileName).name().substr(0, size);
}

template <std::size_t N> void setCutText(int8_t& length, char (&field)[N], const std::string& text) {
  setText(length, field, text.substr(0, N));
}

} // namespace

void Coff2Cod::createDirectory(Coff& coff) {
  cDirectory.push_back(Directory());
  Directory& first = cDirectory.front();
  cCodFileName = codFileName(coff.cFileName);
  setCutText(first.SourceLen, first.Source, sourceField(cCodFileName));
  setCutText(first.VersionLen, first.Version, Version::coff2cod_short());
  setCutText(first.NoticeLen, first.Notice, Version::notice());
  setCutText(first.ProcessorLen, first.Processor, getPcdProcName(cProcType));
}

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

namespace {

bool failSourceInfo(const std::string& message) {
  Error::report(Error::error, "Coff2Cod::createSourceFileInfo()", message, false);
  return false;
}

} // namespace

// Source numbers run 0, 1, 2 ... in the order of the ".file" entries; a name
// that comes twice gets two records.
bool Coff2Cod::createSourceFileInfo(Coff& coff) {
  const std::vector<syment>& symbols = coff.cSymTbl;
  for (std::size_t i = 0; i < symbols.size(); i += 1 + static_cast<uint8_t>(symbols[i].n_numaux)) {
    if (symbols[i].n_sclass != C_FILE)
      continue;
    // The name is in the aux entry; without one there is nothing to read.
    if (i + 1 >= symbols.size() || coff.cAuxType[i + 1] != AUX_FILE)
      return failSourceInfo("Coff file '" + coff.cFileName + "' has a .file symbol without its auxiliary entry.");
    std::string name = Coff::getName(auxAs<aux_file>(symbols[i + 1]), coff.cStrTbl);
    // An empty record reads as an unused slot and would shift the numbers
    // of every source after it.
    if (name.empty())
      return failSourceInfo("Coff file '" + coff.cFileName + "' has a .file symbol without a source file name.");
    if (name.size() >= static_cast<std::size_t>(SourceName::MAX_LENGTH)) {
      std::ostringstream message;
      message << "Source file '" << name << "' name exceeds file format maximum of " << SourceName::MAX_LENGTH - 1
              << " characters.";
      Error::report(Error::error, "Coff2Cod::createSourceFileInfo()", message, false);
      return false;
    }
    cFileIndexMap[i] = static_cast<int>(cSourceNames.size());
    cSourceNames.push_back(SourceName(name));
  }
  return true;
}

namespace {

const std::size_t kLongNameLength = 127;

bool isTaken(const syment& entry) {
  return (entry.n_sclass == C_EXT || entry.n_sclass == C_STAT || entry.n_sclass == C_LABEL) && entry.n_scnum > 0;
}

// A symbol of code or ROM data is an address; any other is a constant.
SymbolType symbolType(const Coff& coff, int16_t scnum) {
  auto name = coff.cScnNum.find(scnum);
  if (name == coff.cScnNum.end())
    return SymbolType::constant;
  auto header = coff.cScnHdr.find(name->second);
  if (header == coff.cScnHdr.end())
    return SymbolType::constant;
  Coff::ScnType type = Coff::getScnType(header->second);
  return type == Coff::code || type == Coff::romdata ? SymbolType::address : SymbolType::constant;
}

Symbol shortSymbol(const std::string& name, SymbolType type, uint32_t value) {
  Symbol symbol;
  std::size_t length = std::min<std::size_t>(name.size(), Symbol::MAX_LENGTH);
  symbol.NameLen = static_cast<int8_t>(length);
  std::memcpy(symbol.Name, name.data(), length);
  symbol.SymbolType = static_cast<unsigned char>(type);
  symbol.SymbolValue = static_cast<int16_t>(value & 0xFFFF);
  return symbol;
}

// A length byte is read as signed, so a name is cut to 127 characters: the
// byte then always counts the characters that follow it.
LongSymbol longSymbol(const std::string& name, SymbolType type, uint32_t value) {
  LongSymbol symbol;
  symbol.Name = name.substr(0, kLongNameLength);
  symbol.NameLen = static_cast<int8_t>(symbol.Name.size());
  symbol.Type = static_cast<int16_t>(type);
  symbol.Value = static_cast<int32_t>(value);
  return symbol;
}

} // namespace

// One short and one long record per symbol defined in a section, in table
// order, so that both lists hold a symbol at the same place.
void Coff2Cod::createSymbolTables(Coff& coff) {
  const std::vector<syment>& symbols = coff.cSymTbl;
  for (std::size_t i = 0; i < symbols.size(); i += 1 + static_cast<uint8_t>(symbols[i].n_numaux)) {
    const syment& entry = symbols[i];
    if (!isTaken(entry))
      continue;
    std::string name = Coff::getName(entry, coff.cStrTbl);
    // A record without a name reads as an unused slot, and a long one would
    // end its block for a reader: such a symbol cannot be stored.
    if (name.empty())
      continue;
    SymbolType type = symbolType(coff, entry.n_scnum);
    cSymbols.push_back(shortSymbol(name, type, entry.n_value));
    cLongSymbols.push_back(longSymbol(name, type, entry.n_value));
  }
}
