#include <iostream>

#include "Coff2Cod.h"
#include "Debug.h"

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
