// Relocations of the Core14 instruction set: address, literal and register
// fields of one word, and the bank and page selection words, which the
// patcher builds whole. Banks are 0x80 and pages 0x800 locations; file
// register 0x03 holds the bank-select bits, 0x0A is the page latch.
#include <iostream>

#include "BitFieldPatcher.h"
#include "CoffDump.h"
#include "Debug.h"
#include "Linker.h"

namespace {

const uint32_t kStatus = 0x03;
const uint32_t kPageLatch = 0x0A;

} // namespace

bool Linker::doPatchCore14(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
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
  case RELOCT_PAGESEL_WREG:
  case RELOCT_PAGESEL_BITS:
    break;
  default:
    err = kUnsupportedRelocation;
    return false;
  }
  if (!hasRelocationSymbol(r, symTbl, err))
    return false;
  const uint32_t value = relocatedValue(r, symTbl);

  // Bit selection writes a word for each select bit that the processor has:
  // none on a single bank or page.
  FieldPlan plan(r);
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_GOTO:
    plan.field(value, 0, 0, 11);
    break;
  case RELOCT_HIGH:
    plan.field(value, 8, 0, 8);
    break;
  case RELOCT_LOW:
    plan.field(value, 0, 0, 8);
    break;
  case RELOCT_ALL:
    plan.field(value, 0, 0, 16);
    break;
  case RELOCT_F:
    plan.field(value, 0, 0, 7);
    break;
  case RELOCT_BANKSEL: {
    uint16_t banks = getNumberOfBanks(cProcType);
    if (banks >= 2)
      plan.word(bitInstruction(value & 0x80, kStatus, 5, cInstSet));
    if (banks >= 3)
      plan.word(bitInstruction(value & 0x100, kStatus, 6, cInstSet), 2);
    break;
  }
  case RELOCT_IBANKSEL:
    if (getNumberOfBanks(cProcType) >= 3)
      plan.word(bitInstruction(value & 0x100, kStatus, 7, cInstSet));
    break;
  case RELOCT_PAGESEL_BITS: {
    uint16_t pages = getNumberOfPages(cProcType);
    if (pages >= 2)
      plan.word(bitInstruction(value & 0x800, kPageLatch, 3, cInstSet));
    if (pages >= 3)
      plan.word(bitInstruction(value & 0x1000, kPageLatch, 4, cInstSet), 2);
    break;
  }
  default: // RELOCT_PAGESEL, RELOCT_PAGESEL_WREG: on any processor
    plan.word(instructionWord(InstType::MOVLW, (value >> 8) & 0xFF, cInstSet));
    plan.word(instructionWord(InstType::MOVWF, kPageLatch, cInstSet), 2);
    break;
  }

  static const Debug trace("Linker::doPatchCore14");
  if (trace) {
    std::cout << "Linker::doPatchCore14() - value=" << value << " ";
    ::print(r, std::cout);
  }
  return plan.apply(data, err);
}
