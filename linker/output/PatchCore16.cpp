// Relocations of the Core16 instruction set: fields of one 16-bit word, and
// the bank and page selection words, which the patcher builds whole. Banks
// are 256 addresses; MOVLR selects the bank of a general-purpose register,
// MOVLB that of any other address; the page goes through the working
// register into file register 3.
#include <iostream>

#include "BitFieldPatcher.h"
#include "CoffDump.h"
#include "Debug.h"
#include "Linker.h"

namespace {

const uint32_t kProgramCounterHigh = 0x03;

} // namespace

bool Linker::doPatchCore16(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_GOTO:
  case RELOCT_HIGH:
  case RELOCT_LOW:
  case RELOCT_P:
  case RELOCT_BANKSEL:
  case RELOCT_PAGESEL:
  case RELOCT_ALL:
  case RELOCT_IBANKSEL:
  case RELOCT_F:
  case RELOCT_MOVLR:
  case RELOCT_MOVLB:
  case RELOCT_PAGESEL_WREG:
    break;
  default:
    err = kUnsupportedRelocation;
    return false;
  }
  if (!hasRelocationSymbol(r, symTbl, err))
    return false;
  const uint32_t value = relocatedValue(r, symTbl);
  const uint16_t bank = getDataBankNumber(cProcType, value);

  FieldPlan plan(r);
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_GOTO:
    plan.field(value, 0, 0, 13);
    break;
  case RELOCT_HIGH:
    plan.field(value, 8, 0, 8);
    break;
  case RELOCT_LOW:
  case RELOCT_F:
    plan.field(value, 0, 0, 8);
    break;
  case RELOCT_P:
    plan.field(value, 0, 8, 5);
    break;
  case RELOCT_ALL:
    plan.field(value, 0, 0, 16);
    break;
  case RELOCT_MOVLR:
    plan.field(bank, 0, 4, 4);
    break;
  case RELOCT_MOVLB:
    plan.field(bank, 0, 0, 4);
    break;
  case RELOCT_BANKSEL:
  case RELOCT_IBANKSEL:
    plan.word(instructionWord(isGpr(cProcType, value) ? InstType::MOVLR : InstType::MOVLB, bank, cInstSet));
    break;
  default: // RELOCT_PAGESEL, RELOCT_PAGESEL_WREG
    plan.word(instructionWord(InstType::MOVLW, (value >> 8) & 0xFF, cInstSet));
    plan.word(instructionWord(InstType::MOVWF, kProgramCounterHigh, cInstSet), 2);
    break;
  }

  static const Debug trace("Linker::doPatchCore16");
  if (trace) {
    std::cout << "Linker::doPatchCore16() - value=" << value << " ";
    ::print(r, std::cout);
  }
  return plan.apply(data, err);
}
