// Where each input's part of each section lies: the parts of a relocatable
// section follow one another from its start in input order, each on whole
// locations; every part of an overlay section starts at the section's start;
// an absolute part lies at its own address. Positions are kept by the region
// that holds the section, keyed by the input's position in cCoff.
#include "Linker.h"
#include "SectionMaps.h"

// In program memory of two-byte locations a part of odd length still takes
// whole locations, so the section needs the pad byte of every part but the
// last: the merged size counts them (they stay zero), and the section's range
// and its contents hold every part. Sections of one part, and sections whose
// parts are whole locations, keep the plain sum.
void Linker::mergeProgramMemoryParts() {
  if (cRomWidthBits <= 8)
    return;
  const uint64_t bytesPerLocation = (cRomWidthBits + 7) / 8;
  std::map<std::string, std::vector<uint32_t>> parts;
  for (const Coff* coff : cCoff)
    for (const std::pair<const int, std::string>& number : coff->cScnNum) {
      const std::string& name = number.second;
      std::map<std::string, scnhdr>::const_iterator hdr = coff->cScnHdr.find(name);
      std::map<std::string, Coff::ScnType>::const_iterator type = cScnType.find(name);
      if (hdr == coff->cScnHdr.end() || type == cScnType.end() ||
          (type->second != Coff::code && type->second != Coff::romdata) || isSet(cScnAbs, name) || isSet(cScnOverlay, name))
        continue;
      parts[name].push_back(hdr->second.s_size);
    }
  for (const std::pair<const std::string, std::vector<uint32_t>>& section : parts) {
    const std::vector<uint32_t>& sizes = section.second;
    uint64_t merged = sizes.back();
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
      merged += (sizes[i] + bytesPerLocation - 1) / bytesPerLocation * bytesPerLocation;
    cScnSize[section.first] = static_cast<int64_t>(merged);
  }
}

bool Linker::loadSections(std::string& err) {
  for (uint32_t input = 0; input < cCoff.size(); ++input) {
    const Coff& coff = *cCoff[input];
    for (const std::pair<const int, std::string>& number : coff.cScnNum) {
      const std::string& name = number.second;
      std::map<std::string, Memory*>::const_iterator region = cScnMem.find(name);
      std::map<std::string, scnhdr>::const_iterator hdr = coff.cScnHdr.find(name);
      if (region == cScnMem.end() || hdr == coff.cScnHdr.end()) {
        err = "section '" + name + "' of file '" + coff.cFileName + "' has no place in memory.";
        return false;
      }
      const bool loaded = isSet(cScnAbs, name)
                              ? region->second->loadAbsSection(input, name, hdr->second.s_paddr, hdr->second.s_size)
                              : region->second->loadSection(input, name, hdr->second.s_size);
      // The region refuses a part that is not where the section was placed:
      // a section that one input holds twice, say.
      if (!loaded) {
        err = "section '" + name + "' of file '" + coff.cFileName + "' does not fit where the section was placed.";
        return false;
      }
    }
  }
  return true;
}
