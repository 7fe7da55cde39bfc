// Symbol values and line-number addresses moved from where each input put its
// part of a section (the header's s_paddr) to where the link loaded that part.
// Every section of an input moves by one delta, loaded start minus s_paddr,
// found once per (input, section); one walk over the symbol table then moves
// every symbol by the delta of its own section. Sums wrap modulo 2^32.
#include "Linker.h"

#include <iostream>
#include <utility>

#include "Debug.h"
#include "Invariant.h"
#include "StringHelpers.h"
#include "SymbolWalk.h"

namespace {

// The loading step has given every section of every input a region and
// recorded the input's part in it.
uint32_t loadDelta(const Linker& linker, uint32_t input, const std::string& scnName) {
  const Coff& coff = *linker.cCoff[input];
  auto hdr = coff.cScnHdr.find(scnName);
  INVARIANT(hdr != coff.cScnHdr.end());
  auto region = linker.cScnMem.find(scnName);
  INVARIANT(region != linker.cScnMem.end());
  return region->second->getLoadedStart(input, scnName) - hdr->second.s_paddr;
}

// The deltas of one input's sections by section number; a symbol's n_scnum
// is a 16-bit number, so numbers beyond it name no section a symbol can have.
class SectionDeltas {
public:
  SectionDeltas(const Linker& linker, uint32_t input) {
    for (const auto& section : linker.cCoff[input]->cScnNum) {
      if (section.first <= 0 || section.first > 0x7FFF)
        continue;
      if (cDelta.size() <= static_cast<std::size_t>(section.first))
        cDelta.resize(section.first + 1, std::make_pair(false, 0));
      cDelta[section.first] = std::make_pair(true, loadDelta(linker, input, section.second));
    }
  }

  // False when the number names no section of the input.
  bool find(int16_t scnum, uint32_t& delta) const {
    if (scnum <= 0 || static_cast<std::size_t>(scnum) >= cDelta.size() || !cDelta[scnum].first)
      return false;
    delta = cDelta[scnum].second;
    return true;
  }

private:
  std::vector<std::pair<bool, uint32_t>> cDelta;
};

void traceMove(const char* what, const std::string& name, const Coff& coff, const std::string& scnName, uint32_t from,
               uint32_t to) {
  std::cout << what << name << "' in section '" << coff.cFileName << ":" << scnName << "'  from " << hexPrint(from, 4)
            << " to " << hexPrint(to, 4) << std::endl;
}

} // namespace

bool Linker::relocateSymbols(std::string& err) {
  if (cStackDescSet) {
    auto stack = cScnMem.find(cStackScnName);
    INVARIANT(stack != cScnMem.end());
    cStackSym.n_value = stack->second->getAllocatedStart(cStackScnName);
    cStksizeSym.n_value = static_cast<uint32_t>(stack->second->getAllocatedSize(cStackScnName));
  }

  const bool trace = static_cast<bool>(Debug("Linker::relocateSymbols"));
  for (uint32_t input = 0; input < cCoff.size(); ++input) {
    Coff& coff = *cCoff[input];
    const SectionDeltas deltas(*this, input);
    std::vector<syment>& table = coff.cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      syment& sym = table[i];
      if (sym.n_scnum <= 0)
        continue;
      uint32_t delta;
      // The input check of the driver rejects such a symbol in an object it
      // reads; one that reaches this step must not be read as some section's.
      if (!deltas.find(sym.n_scnum, delta)) {
        err = "symbol '" + Coff::getName(sym, coff.cStrTbl) + "' in file '" + coff.cFileName + "' has section number " +
              std::to_string(sym.n_scnum) + ", which names no section of the file.";
        return false;
      }
      if (!isRelocatable(sym))
        continue;
      uint32_t moved = sym.n_value + delta;
      if (trace)
        traceMove("Linker::relocateSymbols() - symbol '", Coff::getName(sym, coff.cStrTbl), coff,
                  coff.cScnNum[sym.n_scnum], sym.n_value, moved);
      sym.n_value = moved;
    }
  }
  return true;
}

bool Linker::relocateLineInfo(std::string&) {
  const bool trace = static_cast<bool>(Debug("Linker::relocateLineInfo"));
  for (uint32_t input = 0; input < cCoff.size(); ++input) {
    Coff& coff = *cCoff[input];
    for (const auto& section : coff.cScnNum) {
      const std::string& scnName = section.second;
      auto type = cScnType.find(scnName);
      if (type == cScnType.end() || type->second != Coff::code)
        continue;
      auto lines = coff.cLineInfo.find(scnName);
      if (lines == coff.cLineInfo.end() || lines->second.empty())
        continue;
      const uint32_t delta = loadDelta(*this, input, scnName);
      for (coff_lineno& line : lines->second) {
        uint32_t moved = line.l_paddr + delta;
        if (trace)
          traceMove("Linker::relocateLineInfo() - line num '", std::to_string(line.l_lnno), coff, scnName, line.l_paddr,
                    moved);
        line.l_paddr = moved;
      }
    }
  }
  return true;
}
