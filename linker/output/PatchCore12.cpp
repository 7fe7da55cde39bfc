// Relocations of the Core12 instruction set: fields of one 12-bit word, and
// the bank and page selection words, which the patcher builds whole. Banks
// are 0x20 and pages 0x200 locations; bits 5 and 6 of file register 0x04
// select the bank, those of 0x03 the page.
//
// Also the link step that refuses a call into the upper half of a page: a
// Core12 call holds only the low eight bits of its target.
#include <iostream>

#include "BitFieldPatcher.h"
#include "CoffDump.h"
#include "Debug.h"
#include "Linker.h"

namespace {

const uint32_t kStatus = 0x03;
const uint32_t kFileSelect = 0x04;

} // namespace

bool Linker::doPatchCore12(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_GOTO:
  case RELOCT_HIGH:
  case RELOCT_LOW:
  case RELOCT_BANKSEL:
  case RELOCT_PAGESEL:
  case RELOCT_ALL:
  case RELOCT_IBANKSEL:
  case RELOCT_F:
  case RELOCT_TRIS:
  case RELOCT_PAGESEL_BITS:
    break;
  default:
    err = kUnsupportedRelocation;
    return false;
  }
  if (!hasRelocationSymbol(r, symTbl, err))
    return false;
  const uint32_t value = relocatedValue(r, symTbl);

  FieldPlan plan(r);
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_LOW:
    plan.field(value, 0, 0, 8);
    break;
  case RELOCT_GOTO:
    plan.field(value, 0, 0, 9);
    break;
  case RELOCT_HIGH:
    plan.field(value, 8, 0, 8);
    break;
  case RELOCT_ALL:
    plan.field(value, 0, 0, 16);
    break;
  case RELOCT_F:
    plan.field(value, 0, 0, 5);
    break;
  case RELOCT_TRIS:
    plan.field(value, 0, 0, 3);
    break;
  case RELOCT_BANKSEL:
  case RELOCT_IBANKSEL:
    // Both words whatever the number of banks.
    plan.word(bitInstruction(value & 0x20, kFileSelect, 5, cInstSet));
    plan.word(bitInstruction(value & 0x40, kFileSelect, 6, cInstSet), 2);
    break;
  default: { // RELOCT_PAGESEL, RELOCT_PAGESEL_BITS: a word for each select bit the processor has
    uint16_t pages = getNumberOfPages(cProcType);
    if (pages >= 2)
      plan.word(bitInstruction(value & 0x200, kStatus, 5, cInstSet));
    if (pages >= 3)
      plan.word(bitInstruction(value & 0x400, kStatus, 6, cInstSet), 2);
    break;
  }
  }

  static const Debug trace("Linker::doPatchCore12");
  if (trace) {
    std::cout << "Linker::doPatchCore12() - value=" << value << " ";
    ::print(r, std::cout);
  }
  return plan.apply(data, err);
}

bool Linker::verifyRelocations(std::string& err) {
  if (cInstSet != Core12)
    return true;
  const uint32_t pageLocations = getLocationsPerPage(cProcType);
  const uint32_t half = pageLocations / 2;
  const bool trace = static_cast<bool>(Debug("Linker::verifyRelocations"));
  for (const Coff* coff : cCoff) {
    for (const auto& section : coff->cScnNum) {
      auto relocs = coff->cRelocs.find(section.second);
      if (relocs == coff->cRelocs.end())
        continue;
      for (const reloc& r : relocs->second) {
        if (trace) {
          std::cout << "Linker::verifyRelocations() -  file '" << coff->cFileName << "', section '"
                    << section.second << "',    reloc=\n";
          ::print(r, std::cout);
        }
        if (r.r_type != RELOCT_CALL)
          continue;
        if (!hasRelocationSymbol(r, coff->cSymTbl, err)) {
          err = relocationPlace(*coff, section.second) + err;
          return false;
        }
        if (relocatedValue(r, coff->cSymTbl) % pageLocations < half)
          continue;
        err = relocationPlace(*coff, section.second) + "performs a call to \n symbol '" +
              Coff::getName(coff->cSymTbl[r.r_symndx], coff->cStrTbl) + "' which is not in the lower half of a page.";
        return false;
      }
    }
  }
  return true;
}
