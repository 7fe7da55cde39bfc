// The line numbers of the executable's code sections: each input's entries,
// already at their final addresses, with their two symbol indexes moved by the
// input's base in the output symbol table.
#include <iostream>

#include "Debug.h"
#include "Linker.h"

bool Linker::buildOutputLineInfo(std::string&) {
  if (cStrip)
    return true;
  Debug trace("Linker::buildOutputLineInfo");
  for (std::vector<Coff*>::size_type input = 0; input < cCoff.size(); ++input) {
    const Coff& coff = *cCoff[input];
    uint32_t base = input < cSymTblOffset.size() ? cSymTblOffset[input] : 0;
    for (const std::pair<const int, std::string>& section : coff.cScnNum) {
      const std::string& name = section.second;
      std::map<std::string, Coff::ScnType>::const_iterator type = cScnType.find(name);
      if (type == cScnType.end() || type->second != Coff::code)
        continue;
      std::map<std::string, std::vector<coff_lineno>>::const_iterator lines = coff.cLineInfo.find(name);
      if (lines == coff.cLineInfo.end() || lines->second.empty())
        continue;
      std::vector<coff_lineno>& output = cOutput.cLineInfo[name];
      for (coff_lineno line : lines->second) {
        uint32_t srcndx = line.l_srcndx;
        uint32_t fcnndx = line.l_fcnndx;
        line.l_srcndx = srcndx + base;
        line.l_fcnndx = fcnndx + base;
        if (trace)
          std::cout << "Linker::buildOutputLineInfo() - file '" << coff.cFileName << "', section '" << name
                    << "', fixing up l_srcndx from " << srcndx << " to " << line.l_srcndx << " l_fcnndx from "
                    << fcnndx << " to " << line.l_fcnndx << std::endl;
        output.push_back(line);
      }
    }
  }
  return true;
}
