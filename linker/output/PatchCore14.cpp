// Relocations of the Core14 instruction set: address, literal and register
// fields of one word, and the bank and page selection words, which the
// patcher builds whole. Banks are 0x80 and pages 0x800 locations; file
// register 0x03 holds the bank-select bits, 0x0A is the page latch.
#include "BitFieldPatcher.h"
#include "Debug.h"
#include "Linker.h"

namespace {

const uint32_t kStatus = 0x03;
const uint32_t kPageLatch = 0x0A;

const RelocTypes kAccepted =
    relocTypes({RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_BANKSEL, RELOCT_PAGESEL, RELOCT_ALL,
                RELOCT_IBANKSEL, RELOCT_F, RELOCT_PAGESEL_WREG, RELOCT_PAGESEL_BITS});

} // namespace

bool Linker::doPatchCore14(Data& data, const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  uint32_t value;
  if (!acceptedValue(kAccepted, r, symTbl, value, err))
    return false;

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
  case RELOCT_BANKSEL:
    plan.selectBits(getNumberOfBanks(cProcType), value, 7, kStatus, 5, cInstSet);
    break;
  case RELOCT_IBANKSEL:
    // One bit chooses between the two pairs of banks.
    if (getNumberOfBanks(cProcType) >= 3)
      plan.word(bitInstruction((value >> 8) & 1, kStatus, 7, cInstSet));
    break;
  case RELOCT_PAGESEL_BITS:
    plan.selectBits(getNumberOfPages(cProcType), value, 11, kPageLatch, 3, cInstSet);
    break;
  default: // RELOCT_PAGESEL, RELOCT_PAGESEL_WREG: on any processor
    plan.word(instructionWord(InstType::MOVLW, (value >> 8) & 0xFF, cInstSet));
    plan.word(instructionWord(InstType::MOVWF, kPageLatch, cInstSet), 2);
    break;
  }

  static const Debug trace("Linker::doPatchCore14");
  if (trace)
    tracePatch("Linker::doPatchCore14", value, r);
  return plan.apply(data, err);
}
