// The relocation pass: every relocation of every input section applied to
// that section's bytes by the patcher of the link's instruction set. The load
// position of an input's part of a section is looked up once for all of the
// section's relocations.
#include <iostream>

#include "BitFieldPatcher.h"
#include "CoffDump.h"
#include "Debug.h"
#include "Invariant.h"
#include "Linker.h"

bool Linker::patchSections(std::string& err) {
  const bool trace = static_cast<bool>(Debug("Linker::patchSections"));
  for (uint32_t input = 0; input < cCoff.size(); ++input) {
    Coff& coff = *cCoff[input];
    for (const auto& section : coff.cScnNum) {
      const std::string& scnName = section.second;
      auto relocs = coff.cRelocs.find(scnName);
      if (relocs == coff.cRelocs.end() || relocs->second.empty())
        continue;
      auto region = cScnMem.find(scnName);
      INVARIANT(region != cScnMem.end());
      const uint32_t loadStart = region->second->getLoadedStart(input, scnName);
      // A section without data gets none for its relocations: every one of
      // them lies outside it and is refused before a bit is written.
      Data noData;
      auto found = coff.cRawData.find(scnName);
      Data& data = found == coff.cRawData.end() ? noData : found->second;
      for (const reloc& r : relocs->second) {
        if (trace) {
          std::cout << "Linker::patchSections() -  file '" << coff.cFileName << "', section '" << scnName
                    << "',    reloc=";
          ::print(r, std::cout);
        }
        if (!doPatch(loadStart, data, r, coff.cSymTbl, coff.cStrTbl, err)) {
          err = relocationPlace(coff, scnName) + err;
          return false;
        }
      }
    }
  }
  return true;
}

bool Linker::doPatch(uint32_t loadStart, Data& data, const reloc& r, const std::vector<syment>& symTbl,
                     const std::map<int, std::string>& strTbl, std::string& err) {
  switch (cInstSet) {
  case Core16E:
    return doPatchCore16E(loadStart, data, r, symTbl, strTbl, err);
  case Core16:
    return doPatchCore16(data, r, symTbl, err);
  case Core12:
    return doPatchCore12(data, r, symTbl, err);
  case Core14:
    return doPatchCore14(data, r, symTbl, err);
  default:
    return false;
  }
}
