// The initialisation table ".cinit": a 16-bit count, then for each
// initialised-data section of non-zero size, in ascending name order, where
// its image lies in program memory, where it lies in data memory and its size.
// The values are little-endian, 16 bits wide, or 32 bits where the processor
// has addresses above 0xFFFF.
#include "Linker.h"
#include "NameLookup.h"

namespace {

bool isWideTable(ProcType procType) { return getMaxROMAddr(procType) > 0xFFFF || getMaxRAMAddr(procType) > 0xFFFF; }

void appendLittleEndian(std::string& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes.push_back(static_cast<char>(value >> (8 * i)));
}

} // namespace

bool Linker::isInitTableAssigned() const {
  std::list<SectionDesc>::const_iterator desc;
  return hasName(cSectionDescs, desc, cInitTableName);
}

// Reserved before any data section has its place, so every initialised-data
// section counts, those of size 0 too.
uint64_t Linker::getInitTableSize() const {
  uint64_t sections = 0;
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType)
    if (type.second == Coff::idata)
      ++sections;
  const uint64_t entryWidth = isWideTable(cProcType) ? 12 : 6;
  return getInitImageSize(2 + sections * entryWidth);
}

bool Linker::allocateInitTable(std::string& err) {
  const uint64_t size = getInitTableSize();
  std::list<SectionDesc>::iterator desc;
  bool placed;
  if (hasName(cSectionDescs, desc, cInitTableName)) {
    if (!desc->getRunMemory().empty()) {
      err = "section '" + desc->getName() +
            "' contains initialized rom data and can not have a 'RAM' memory attribute specified in the linker "
            "command file.";
      return false;
    }
    placed = allocateRelAssigned(cCodePage, desc->getLoadMemory(), cInitTableName, size, false, err);
  } else {
    placed = allocateRelUnassigned(cCodePage, cInitTableName, size, false, err);
  }
  if (placed)
    cCinitSym.n_value = cScnMem.at(cInitTableName)->getAllocatedStart(cInitTableName);
  return placed;
}

bool Linker::buildInitTable(std::string& err) {
  const bool wide = isWideTable(cProcType);
  const int width = wide ? 4 : 2;
  std::string entries;
  uint64_t count = 0;
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType) {
    if (type.second != Coff::idata)
      continue;
    const std::string& name = type.first;
    const std::string image = getInitImageName(name);
    std::map<std::string, Memory*>::const_iterator dataRegion = cScnMem.find(name);
    std::map<std::string, Memory*>::const_iterator imageRegion = cScnMem.find(image);
    if (dataRegion == cScnMem.end() || imageRegion == cScnMem.end()) {
      err = "section '" + name + "' or its image '" + image + "' has no place for the initialization table.";
      return false;
    }
    const uint32_t size = static_cast<uint32_t>(dataRegion->second->getAllocatedSize(name));
    if ((wide ? size : size & 0xFFFF) == 0)
      continue;
    appendLittleEndian(entries, imageRegion->second->getAllocatedStart(image), width);
    appendLittleEndian(entries, dataRegion->second->getAllocatedStart(name), width);
    appendLittleEndian(entries, size, width);
    ++count;
  }
  // The count has 16 bits; a larger one would make the start-up code skip sections.
  if (count > 0xFFFF) {
    err = "too many initialized data sections for the initialization table '" + cInitTableName + "'.";
    return false;
  }
  std::string table;
  appendLittleEndian(table, static_cast<uint32_t>(count), 2);
  table += entries;
  cInitTable = Data(static_cast<uint32_t>(table.size()), table.data());
  return true;
}
