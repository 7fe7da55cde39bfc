// Relocations of the Core16 instruction set: fields of one 16-bit word, and
// the bank and page selection words, which the patcher builds whole. Banks
// are 256 addresses; MOVLR selects the bank of a general-purpose register,
// MOVLB that of any other address; the page goes through the working
// register into file register 3.
#include "BitFieldPatcher.h"
#include "Debug.h"
#include "Linker.h"

namespace {

const uint32_t kProgramCounterHigh = 0x03;

const RelocTypes kAccepted =
    relocTypes({RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_P, RELOCT_BANKSEL, RELOCT_PAGESEL, RELOCT_ALL,
                RELOCT_IBANKSEL, RELOCT_F, RELOCT_MOVLR, RELOCT_MOVLB, RELOCT_PAGESEL_WREG});

} // namespace

bool Linker::doPatchCore16(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  uint32_t value;
  if (!acceptedValue(kAccepted, r, symTbl, value, err))
    return false;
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
  if (trace)
    tracePatch("Linker::doPatchCore16", value, r);
  return plan.apply(data, err);
}
