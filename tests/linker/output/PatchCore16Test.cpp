// Core16 relocations. Words: CALL 0xE000 + k and GOTO 0xC000 + k (13 bits),
// MOVLW 0xB000 + k, MOVWF 0x0100 + f, MOVPF 0x4000 + p * 0x100 + f,
// MOVLB 0xB800 + k (bits 3..0), MOVLR 0xBA00 + k * 0x10 (bits 7..4). A bank
// is 256 addresses; an address whose low byte is 0x20 or more is a
// general-purpose register, selected with MOVLR, any other with MOVLB.
#include "LinkerFixture.h"
#include "PatchTable.h"

namespace {

TEST(Core16Patcher, WritesEachRelocationType) {
  Linker linker;
  useProcessor(linker, kCore16Code);
  const PatchRow rows[] = {
      {"CALL: bits 12..0; bit 13 dropped, opcode kept", RELOCT_CALL, {0xE000}, 0x2ABC, 0, {0xEABC}},
      {"GOTO", RELOCT_GOTO, {0xC000}, 0x1234, 0, {0xD234}},
      {"HIGH into MOVLW", RELOCT_HIGH, {0xB000}, 0x1234, 0, {0xB012}},
      {"LOW into MOVLW", RELOCT_LOW, {0xB0FF}, 0x1234, 0, {0xB034}},
      {"P: bits 4..0 into bits 12..8", RELOCT_P, {0x4000}, 0x25, 0, {0x4500}},
      {"ALL", RELOCT_ALL, {0x0000}, 0xFEDCBA, 0, {0xDCBA}},
      {"F: bits 7..0", RELOCT_F, {0x0100}, 0x1A5, 0, {0x01A5}},
      {"MOVLR: the bank number", RELOCT_MOVLR, {0xBA00}, 0x0345, 0, {0xBA30}},
      {"MOVLB: the bank number", RELOCT_MOVLB, {0xB800}, 0x0345, 0, {0xB803}},
      {"BANKSEL of a register in bank 1: MOVLR 1", RELOCT_BANKSEL, {0xFFFF}, 0x0125, 0, {0xBA10}},
      {"BANKSEL of a special register in bank 3: MOVLB 3", RELOCT_BANKSEL, {0xFFFF}, 0x0315, 0, {0xB803}},
      {"IBANKSEL as BANKSEL", RELOCT_IBANKSEL, {0x0000}, 0x0315, 0, {0xB803}},
      {"BANKSEL of the first register", RELOCT_BANKSEL, {0x0000}, 0x0020, 0, {0xBA00}},
      {"BANKSEL below the first register", RELOCT_BANKSEL, {0x0000}, 0x001F, 0, {0xB800}},
      {"BANKSEL of bank 0x1F: cut to 4 bits", RELOCT_BANKSEL, {0x0000}, 0x1F40, 0, {0xBAF0}},
      {"PAGESEL: MOVLW 0x12, MOVWF 3", RELOCT_PAGESEL, {0xFFFF, 0xFFFF}, 0x1234, 0, {0xB012, 0x0103}},
      {"PAGESEL_WREG as PAGESEL", RELOCT_PAGESEL_WREG, {0x0000, 0x0000}, 0x1234, 0, {0xB012, 0x0103}},
  };
  for (const PatchRow& row : rows)
    expectRow(linker, row);
  expectOnlyAccepted(linker,
                     {RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_P, RELOCT_BANKSEL, RELOCT_PAGESEL,
                      RELOCT_ALL, RELOCT_IBANKSEL, RELOCT_F, RELOCT_MOVLR, RELOCT_MOVLB, RELOCT_PAGESEL_WREG});
}

} // namespace
