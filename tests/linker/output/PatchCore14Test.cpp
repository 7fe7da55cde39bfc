// Core14 relocations. Words: CALL 0x2000 + k (11 bits), GOTO 0x2800 + k,
// MOVLW 0x3000 + k, MOVWF 0x0080 + f, BCF 0x1000 + b * 0x80 + f,
// BSF 0x1400 + b * 0x80 + f. Register 0x03 holds the bank bits (5, 6; 7 for
// indirect addressing), 0x0A is the page latch (bits 3, 4).
#include "LinkerFixture.h"
#include "PatchTable.h"

namespace {

// Applies single relocations to Core14 instruction words and compares the results with words
// worked out by hand. A linker is first given a processor, because its page and bank counts decide
// how many words a selection writes; then each row goes to expectRow, which builds fresh words and
// a one-entry symbol table, so no row sees another's output. The first test covers field widths
// and the accepted types on one processor, the second varies the processor.
TEST(Core14Patcher, WritesEachRelocationType) {
  Linker linker;
  useProcessor(linker, kCore14Code); // 4 pages, 4 banks
  // A plain field is cut from value plus addend and leaves the opcode alone: CALL to 0x0ABC keeps
  // 0x2BC and gives 0x22BC. BANKSEL turns address bits 7 and 8 into one BCF or BSF each, so
  // 0x01A0, with both set, gives 0x1683 and 0x1703.
  const PatchRow rows[] = {
      {"CALL: bit 11 of the target is dropped", RELOCT_CALL, {0x2000}, 0x0ABC, 0, {0x22BC}},
      {"GOTO", RELOCT_GOTO, {0x2800}, 0x0123, 0, {0x2923}},
      {"HIGH into MOVLW", RELOCT_HIGH, {0x3000}, 0x1234, 0, {0x3012}},
      {"LOW into MOVLW", RELOCT_LOW, {0x30FF}, 0x1234, 0, {0x3034}},
      {"LOW, negative addend", RELOCT_LOW, {0x3000}, 0x0100, -2, {0x30FE}},
      {"LOW of a value below zero", RELOCT_LOW, {0x3000}, 0, -1, {0x30FF}},
      {"HIGH, addend -32768", RELOCT_HIGH, {0x3000}, 0x9000, -32768, {0x3010}},
      {"ALL: bits 15..0, 15 and 14 included", RELOCT_ALL, {0x0000}, 0x1ABCD, 0, {0xABCD}},
      {"F: bits 6..0", RELOCT_F, {0x0080}, 0x00A5, 0, {0x00A5}},
      {"F keeps the destination bit", RELOCT_F, {0x0780}, 0x0125, 0, {0x07A5}},
      {"BANKSEL, bank 3: BSF 0x03,5 and BSF 0x03,6", RELOCT_BANKSEL, {0x0000, 0x0000}, 0x01A0, 0, {0x1683, 0x1703}},
      {"BANKSEL, bank 0 after the addend", RELOCT_BANKSEL, {0x3FFF, 0x3FFF}, 0x0080, -1, {0x1283, 0x1303}},
      {"IBANKSEL, upper banks: BSF 0x03,7", RELOCT_IBANKSEL, {0x0000, 0x2AAA}, 0x0120, 0, {0x1783, 0x2AAA}},
      {"IBANKSEL, lower banks: BCF 0x03,7", RELOCT_IBANKSEL, {0x0000, 0x2AAA}, 0x00A0, 0, {0x1383, 0x2AAA}},
      {"PAGESEL: MOVLW 0x12, MOVWF 0x0A", RELOCT_PAGESEL, {0x0000, 0x0000}, 0x1234, 0, {0x3012, 0x008A}},
      {"PAGESEL_WREG writes both words whole", RELOCT_PAGESEL_WREG, {0xFFFF, 0xFFFF}, 0x1234, 0, {0x3012, 0x008A}},
      {"PAGESEL_BITS, page 3", RELOCT_PAGESEL_BITS, {0x0000, 0x0000}, 0x1800, 0, {0x158A, 0x160A}},
      {"PAGESEL_BITS, page 0", RELOCT_PAGESEL_BITS, {0x3FFF, 0x3FFF}, 0x0000, 0, {0x118A, 0x120A}},
  };
  for (const PatchRow& row : rows)
    expectRow(linker, row);
  // RELOCT_TRIS is absent, so it is among the codes that must be refused. A type newly accepted
  // for Core14 has to be added here, or this check fails.
  expectOnlyAccepted(linker, {RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_BANKSEL, RELOCT_PAGESEL,
                              RELOCT_ALL, RELOCT_IBANKSEL, RELOCT_F, RELOCT_PAGESEL_WREG, RELOCT_PAGESEL_BITS});
}

// Bit selection writes one word per select bit that the processor has.
TEST(Core14Patcher, SelectsBanksAndPagesThatTheProcessorHas) {
  // The filler 0x2AAA shows which words were left unwritten. Three pages need both page bits, as
  // page 2 already uses bit 12.
  const std::pair<uint32_t, PatchRow> rows[] = {
      {0x0109, {"2 banks: bit 7 only", RELOCT_BANKSEL, {0x2AAA, 0x2AAA}, 0x01A0, 0, {0x1683, 0x2AAA}}},
      {0x0101, {"1 bank: nothing", RELOCT_BANKSEL, {0x2AAA, 0x2AAA}, 0x01A0, 0, {0x2AAA, 0x2AAA}}},
      {0x0109, {"2 banks: no indirect bank bit", RELOCT_IBANKSEL, {0x2AAA}, 0x0120, 0, {0x2AAA}}},
      {0x0146, {"3 pages: bits 11 and 12", RELOCT_PAGESEL_BITS, {0x2AAA, 0x2AAA}, 0x1800, 0, {0x158A, 0x160A}}},
      {0x0111, {"2 pages: bit 11 only", RELOCT_PAGESEL_BITS, {0x2AAA, 0x2AAA}, 0x0800, 0, {0x158A, 0x2AAA}}},
      {0x0101, {"1 page: nothing", RELOCT_PAGESEL_BITS, {0x2AAA, 0x2AAA}, 0x0800, 0, {0x2AAA, 0x2AAA}}},
      {0x0101,
       {"1 page: PAGESEL still loads the latch", RELOCT_PAGESEL, {0x2AAA, 0x2AAA}, 0x1234, 0, {0x3012, 0x008A}}},
  };
  for (const auto& row : rows) {
    // The processor differs from row to row, so each gets its own linker.
    Linker linker;
    useProcessor(linker, row.first);
    expectRow(linker, row.second);
  }
}

} // namespace
