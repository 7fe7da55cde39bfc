// The executable's symbol table: every input's table, one after the other in
// link order, each entry once. An input's entry i lands at i plus the input's
// base, so adding the base is the whole renumbering of a symbol index.
#include <iostream>

#include "Debug.h"
#include "Linker.h"
#include "SymbolWalk.h"

namespace {

// A symbol's section number is signed 16-bit in the file.
const int kLargestSymbolSection = 0x7FFF;

// The symbol indexes of a first auxiliary entry, by its kind.
void rebaseFirstAux(syment& slot, int kind, uint32_t base) {
  switch (kind) {
  case AUX_TAG:
    auxAs<aux_tag>(slot).x_endndx += base;
    break;
  case AUX_EOS:
    auxAs<aux_eos>(slot).x_tagndx += base;
    break;
  case AUX_FCN:
    auxAs<aux_fcn>(slot).x_tagndx += base;
    auxAs<aux_fcn>(slot).x_endndx += base;
    break;
  case AUX_ARR:
    auxAs<aux_arr>(slot).x_tagndx += base;
    break;
  case AUX_BOBF:
    auxAs<aux_bobf>(slot).x_endndx += base;
    break;
  case AUX_VAR:
    auxAs<aux_var>(slot).x_tagndx += base;
    break;
  default:
    break;
  }
}

// The further entries of a function are its calls: the called function is
// moved too, so that the executable's call entries name its own symbols; a
// call through a pointer keeps all ones. Further entries of other symbols are
// no calls and are copied as they are.
void rebaseCallAux(syment& slot, uint32_t base) {
  uint32_t callee = auxAs<aux_fcn_calls>(slot).x_calleendx;
  if (callee != 0xFFFFFFFFu)
    auxAs<aux_fcn_calls>(slot).x_calleendx = callee + base;
}

// Appends one input's entries to the output table, each primary entry with
// its auxiliary entries.
class SymbolTableJoin {
public:
  explicit SymbolTableJoin(Coff& output) : cOutput(output) {
    for (const std::pair<const int, std::string>& section : output.cScnNum)
      cOutputNumber[section.second] = section.first;
  }

  bool append(const Coff& coff, uint32_t base, std::string& err) {
    const std::vector<syment>& table = coff.cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      syment primary = table[i];
      if (primary.n_scnum > 0 && !renumberSection(coff, primary, err))
        return false;
      // The walk stops at the table's end; a count that claims more entries
      // is cut to those copied, so the executable's walk meets the same entries.
      uint64_t auxCount = nextPrimary(table[i], i, table.size()) - i - 1;
      if (primary.n_numaux > 0 && static_cast<uint64_t>(primary.n_numaux) != auxCount)
        primary.n_numaux = static_cast<int8_t>(auxCount);
      appendEntries(primary, table.data() + i + 1, auxCount, base);
    }
    return true;
  }

private:
  // The output's number of the section's name; 0 where the input's numbering
  // or the output's lacks it.
  bool renumberSection(const Coff& coff, syment& primary, std::string& err) const {
    int number = 0;
    std::map<int, std::string>::const_iterator name = coff.cScnNum.find(primary.n_scnum);
    if (name != coff.cScnNum.end()) {
      std::map<std::string, int>::const_iterator found = cOutputNumber.find(name->second);
      if (found != cOutputNumber.end())
        number = found->second;
    }
    if (number > kLargestSymbolSection) {
      err = "section '" + name->second + "' is section number " + std::to_string(number) +
            " of the executable, beyond the " + std::to_string(kLargestSymbolSection) +
            " that a symbol can refer to.";
      return false;
    }
    primary.n_scnum = static_cast<int16_t>(number);
    return true;
  }

  void appendEntries(const syment& primary, const syment* aux, uint64_t auxCount, uint32_t base) {
    int kind = hasAux(primary);
    cOutput.cSymTbl.push_back(primary);
    cOutput.cAuxType.push_back(AUX_NONE);
    for (uint64_t k = 0; k < auxCount; ++k) {
      syment slot = aux[k];
      if (k == 0) {
        rebaseFirstAux(slot, kind, base);
        cOutput.cAuxType.push_back(kind);
      } else {
        if (kind == AUX_FCN)
          rebaseCallAux(slot, base);
        cOutput.cAuxType.push_back(AUX_FCN_CALLS);
      }
      cOutput.cSymTbl.push_back(slot);
    }
  }

  Coff& cOutput;
  std::map<std::string, int> cOutputNumber;
};

} // namespace

bool Linker::buildOutputSymbolTbl(std::string& err) {
  if (cStrip)
    return true;
  Debug trace("Linker::buildOutputSymbolTbl");
  SymbolTableJoin join(cOutput);
  // The table takes every entry of every input: one allocation, not a doubling
  // that holds the old and the new copy at once.
  uint64_t entries = 0;
  for (const Coff* coff : cCoff)
    entries += coff->cSymTbl.size();
  cOutput.cSymTbl.reserve(cOutput.cSymTbl.size() + entries);
  cOutput.cAuxType.reserve(cOutput.cAuxType.size() + entries);
  cSymTblOffset.assign(cCoff.size(), 0);
  uint32_t base = 0;
  for (std::vector<Coff*>::size_type input = 0; input < cCoff.size(); ++input) {
    const Coff& coff = *cCoff[input];
    cSymTblOffset[input] = base;
    if (!join.append(coff, base, err))
      return false;
    if (trace)
      std::cout << "Linker::buildOutputSymbolTbl() - file '" << coff.cFileName << "' base=" << base
                << " entries=" << coff.cSymTbl.size() << std::endl;
    base += static_cast<uint32_t>(coff.cSymTbl.size());
  }
  return true;
}
