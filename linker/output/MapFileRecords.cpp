// The records of the map file, their orders and texts, and the size of
// program memory that the map measures use against.
#include "MapFileRecords.h"

#include "Invariant.h"
#include "Linker.h"
#include "MapFile.h"
#include "StringHelpers.h"

namespace {

// Stands in a dump for a value that matches no enumerator, so print() still completes and shows
// which field is wrong.
const char* const kBad = "error!";

// The dump has its own words for locations and storage classes, apart from those of the map file:
// progMem is "progMem" here but "program" from MapFile::strLocation().
const char* debugText(SectionInfo::Location location) {
  switch (location) {
  case SectionInfo::progMem:
    return "progMem";
  case SectionInfo::dataMem:
    return "dataMem";
  }
  return kBad;
}

const char* debugText(SymbolInfo::StorageClass storageClass) {
  switch (storageClass) {
  case SymbolInfo::ext:
    return "ext";
  case SymbolInfo::stat:
    return "stat";
  }
  return kBad;
}

// Kinds and section types read the same in the dump and in the map file, so both share mapText().
// Null marks a value without a word and leaves the substitute to the caller: orBad() for print(),
// orEmpty() for the map's columns.
const char* mapText(SymbolInfo::Kind kind) {
  switch (kind) {
  case SymbolInfo::function:
    return "function";
  case SymbolInfo::variable:
    return "variable";
  }
  return nullptr;
}

const char* mapText(Coff::ScnType type) {
  switch (type) {
  case Coff::unknown:
    return "unknown";
  case Coff::code:
    return "code";
  case Coff::idata:
    return "idata";
  case Coff::udata:
    return "udata";
  case Coff::romdata:
    return "romdata";
  case Coff::actrec:
    return "actrec";
  }
  return nullptr;
}

std::string orBad(const char* text) { return text != nullptr ? text : kBad; }
// The test must come first, because building a std::string from a null pointer is undefined.
std::string orEmpty(const char* text) { return text != nullptr ? text : ""; }

} // namespace

// Stores the values unchecked; an enumeration value out of range shows only when it is turned into
// text.
SectionInfo::SectionInfo(const std::string& name, uint32_t address, uint32_t size, Location location,
                         Coff::ScnType type, bool abs, bool shared, bool access)
    : cName(name), cAddress(address), cSize(size), cLocation(location), cType(type), cAbs(abs), cShared(shared),
      cAccess(access) {}

void SectionInfo::print(std::ostream& os) const {
  os << "SectionInfo:\n";
  os << "cName=" << cName << '\n';
  os << "cAddress=" << hexPrint(cAddress, 4) << '\n';
  os << "cSize=" << hexPrint(cSize, 4) << '\n';
  os << "cLocation=" << debugText(cLocation) << '\n';
  os << "cType=" << orBad(mapText(cType)) << '\n';
  os << "cAbs=" << (cAbs ? "absolute" : "relocated") << '\n';
  os << "cShared=" << (cShared ? "shared" : "not shared") << '\n';
  os << "cAccess=" << (cAccess ? "access" : "not access") << '\n';
}

SymbolInfo::SymbolInfo(const std::string& name, uint32_t address, SectionInfo::Location location,
                       StorageClass storageClass, Kind kind, const std::string& file)
    : cName(name), cAddress(address), cLocation(location), cStorageClass(storageClass), cKind(kind), cFile(file) {}

void SymbolInfo::print(std::ostream& os) const {
  os << "SymbolInfo: \n";
  os << "cName=" << cName << '\n';
  os << "cAddress=" << hexPrint(cAddress, 4) << '\n';
  os << "cLocation=" << debugText(cLocation) << '\n';
  os << "cStorageClass=" << debugText(cStorageClass) << '\n';
  os << "cKind=" << orBad(mapText(cKind)) << '\n';
  os << "cFile=" << cFile << '\n';
}

// Compares the address alone, so sections at 0x20 in program and in data memory count as equal.
// The comparison must stay strict, as std::sort requires; with <= equal elements would each come
// before the other.
bool sectioninfo_address_less(const SectionInfo& a, const SectionInfo& b) { return a.cAddress < b.cAddress; }

bool symbolinfo_address_less(const SymbolInfo& a, const SymbolInfo& b) { return a.cAddress < b.cAddress; }

// std::string compares its characters as unsigned bytes.
bool symbolinfo_name_less(const SymbolInfo& a, const SymbolInfo& b) { return a.cName < b.cName; }

std::string MapFile::strType(Coff::ScnType type) { return orEmpty(mapText(type)); }

std::string MapFile::strLocation(SectionInfo::Location location) {
  // Without this check the line below would call every value other than progMem "data".
  INVARIANT(location == SectionInfo::progMem || location == SectionInfo::dataMem);
  return location == SectionInfo::progMem ? "program" : "data";
}

// Has its own switch because the words differ from the dump's: ext gives "extern" here, "ext" in
// print().
std::string MapFile::strStorageClass(SymbolInfo::StorageClass storageClass) {
  switch (storageClass) {
  case SymbolInfo::ext:
    return "extern";
  case SymbolInfo::stat:
    return "static";
  }
  return "";
}

std::string MapFile::strKind(SymbolInfo::Kind kind) { return orEmpty(mapText(kind)); }

// CODEPAGE regions never overlap, so no location counts twice; together they
// may hold all 2^32 addresses, which a 32-bit sum would wrap to 0.
uint64_t Linker::calcProgMemSize() const {
  // Starts at 0, which is also the result without any CODEPAGE region; pages of 0x2000 and 0x800
  // locations give 0x2800.
  uint64_t size = 0;
  for (const Memory& page : cCodePage)
    size += page.size();
  return size;
}
