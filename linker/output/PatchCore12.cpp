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

const RelocTypes kAccepted =
    relocTypes({RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_BANKSEL, RELOCT_PAGESEL, RELOCT_ALL,
                RELOCT_IBANKSEL, RELOCT_F, RELOCT_TRIS, RELOCT_PAGESEL_BITS});

} // namespace

bool Linker::doPatchCore12(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  uint32_t value;
  if (!acceptedValue(kAccepted, r, symTbl, value, err))
    return false;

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
    plan.selectBits(3, value, 5, kFileSelect, 5, cInstSet);
    break;
  default: // RELOCT_PAGESEL, RELOCT_PAGESEL_BITS
    plan.selectBits(getNumberOfPages(cProcType), value, 9, kStatus, 5, cInstSet);
    break;
  }

  static const Debug trace("Linker::doPatchCore12");
  if (trace)
    tracePatch("Linker::doPatchCore12", value, r);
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
          std::cout << "Linker::verifyRelocations() -  file '" << coff->cFileName << "', section '" << section.second
                    << "',    reloc=\n";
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
