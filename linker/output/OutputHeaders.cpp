// The headers of the executable: the long names of the image sections in the
// string table, a section header for each numbered section, the file header
// and the optional header. The layout step fills in sizes, counts and offsets.
#include <limits>

#include "Invariant.h"
#include "Linker.h"

namespace {

bool isFlagSet(const std::map<std::string, bool>& flags, const std::string& name) {
  std::map<std::string, bool>::const_iterator flag = flags.find(name);
  return flag != flags.end() && flag->second;
}

} // namespace

// The writer finds each string right behind the one before, so a new string
// goes behind the last; a table that is empty starts after its length field.
uint32_t Linker::appendOutputString(const std::string& text) {
  std::map<int, std::string>& strTbl = cOutput.cStrTbl;
  uint64_t offset = 4;
  if (!strTbl.empty()) {
    const std::pair<const int, std::string>& last = *strTbl.rbegin();
    offset = static_cast<uint64_t>(last.first) + last.second.size() + 1;
  }
  INVARIANT(offset <= static_cast<uint64_t>(std::numeric_limits<int>::max()));
  strTbl[static_cast<int>(offset)] = text;
  // An equal string that was there before keeps its lower offset.
  cOutputStringOffsets.emplace(text, static_cast<int>(offset));
  return static_cast<uint32_t>(offset);
}

// The image names are appended even when an equal string is there already;
// a header then names the equal string of the lowest offset.
bool Linker::addInitScnNames(std::string&) {
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType) {
    if (type.second != Coff::idata)
      continue;
    std::string imageName = getInitImageName(type.first);
    if (imageName.size() > 8)
      appendOutputString(imageName);
  }
  return true;
}

// The flags are rebuilt from the merged attributes alone, so an overlay bit of
// the inputs never reaches the executable.
void Linker::buildOutputScnHdr(const std::string& name, Coff::ScnType type, bool absolute, bool shared,
                               bool access) {
  scnhdr& hdr = cOutput.cScnHdr[name];
  Coff::setName(hdr, cOutputStringOffsets, name);
  std::map<std::string, Memory*>::const_iterator region = cScnMem.find(name);
  INVARIANT(region != cScnMem.end());
  hdr.s_paddr = region->second->getAllocatedStart(name);
  hdr.s_vaddr = 0;
  Coff::setScnFlags(hdr, type, absolute, shared, access);
}

bool Linker::buildOutputScnHdrs(std::string&) {
  cOutputStringOffsets = Coff::stringOffsets(cOutput.cStrTbl);
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType) {
    const std::string& name = type.first;
    buildOutputScnHdr(name, type.second, isFlagSet(cScnAbs, name), isFlagSet(cScnShare, name),
                      isFlagSet(cScnAccess, name));
    if (type.second == Coff::idata)
      buildOutputScnHdr(getInitImageName(name), Coff::romdata, false, false, false);
  }
  buildOutputScnHdr(cInitTableName, Coff::romdata, false, false, false);
  if (cStackDescSet)
    buildOutputScnHdr(cStackScnName, Coff::udata, false, false, false);
  return true;
}

// magic and vstamp come from the first input; the processor is the link's,
// whatever code a generic first input carries.
bool Linker::buildOutputHdrs(std::string&) {
  INVARIANT(!cCoff.empty());
  const Coff& first = *cCoff.front();
  cOutput.cFileHdr.f_magic = first.cFileHdr.f_magic;
  cOutput.cFileHdr.f_opthdr = OPTHDR_SIZE;
  cOutput.cFileHdr.f_flags = cStrip ? (F_EXEC | F_LNNO | F_LSYMS) : F_EXEC;
  cOutput.cOptHdr.magic = first.cOptHdr.magic;
  cOutput.cOptHdr.vstamp = first.cOptHdr.vstamp;
  cOutput.cOptHdr.proc_type = getPcdProcType(cProcType);
  cOutput.cOptHdr.rom_width_bits = cRomWidthBits;
  cOutput.cOptHdr.ram_width_bits = cRamWidthBits;
  cOutput.cFileName = cOutputFile;
  return true;
}

uint16_t Linker::bytesPerLocation(MemType type) const {
  INVARIANT(type == rom || type == ram);
  uint16_t width = type == rom ? cRomWidthBits : cRamWidthBits;
  INVARIANT(width != 0);
  return static_cast<uint16_t>((width + 7) / 8);
}
