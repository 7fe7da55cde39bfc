// The program-memory image of each initialised-data section, which the
// start-up code copies into data memory, and the stack of a STACK directive.
#include "Linker.h"
#include "NameLookup.h"

// Where a program word is no whole number of bytes, each data byte takes a
// word of its own (a RETLW instruction that returns it).
uint64_t Linker::getInitImageSize(uint64_t size) const { return cRomWidthBits % 8 != 0 ? 2 * size : size; }

std::string Linker::getInitImageName(const std::string& name) const { return name + "_i"; }

std::string Linker::getInitRamName(const std::string& name) const {
  size_t length = name.size();
  if (length > 2 && name[length - 2] == '_' && name[length - 1] == 'i')
    return name.substr(0, length - 2);
  return name;
}

bool Linker::allocateInitSection(const std::string& imageName, std::string& err) {
  const std::string dataName = getInitRamName(imageName);
  std::map<std::string, int64_t>::const_iterator dataSize = cScnSize.find(dataName);
  const uint64_t size = getInitImageSize(dataSize == cScnSize.end() ? 0 : static_cast<uint64_t>(dataSize->second));
  const std::string name = getInitImageName(dataName);

  const SectionDesc* desc = sectionDescOf(name);
  bool placed;
  if (desc != nullptr) {
    if (!desc->getRunMemory().empty()) {
      err = "section '" + name + "' can not have a 'RAM' memory attribute specified in the linker command file.";
      return false;
    }
    placed = allocateRelAssigned(cCodePage, desc->getLoadMemory(), name, size, false, err);
  } else {
    placed = allocateRelUnassigned(cCodePage, name, size, false, err);
  }
  if (placed)
    cScnType[imageName] = Coff::romdata;
  return placed;
}

bool Linker::isStackAssigned() const { return cStackDescSet && !cStackDesc.getRunMemory().empty(); }

// Without RAM= only the DATABANKs are candidates; RAM= may name a bank of any
// of the three kinds.
bool Linker::allocateStack(std::string& err) {
  if (!cStackDescSet)
    return true;
  const uint32_t size = cStackDesc.getSize();
  const std::string bank = cStackDesc.getRunMemory();
  if (bank.empty())
    return allocateRelUnassigned(cDataBanks, cStackScnName, size, false, err);

  for (std::list<Memory>* regions : {&cDataBanks, &cShareBanks, &cAccessBanks}) {
    std::list<Memory>::iterator region;
    if (hasName(*regions, region, bank))
      return allocateRelAssigned(*regions, bank, cStackScnName, size, false, err);
  }
  err = "undefined DATABANK/SHAREBANK '" + bank + "' for STACK. ";
  return false;
}
