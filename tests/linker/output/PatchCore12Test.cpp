// Core12 relocations. Words: CALL 0x900 + k (8 bits), GOTO 0xA00 + k (9 bits),
// MOVLW 0xC00 + k, MOVWF 0x020 + f, TRIS 0x000 + f (3 bits), BCF 0x400 +
// b * 0x20 + f, BSF 0x500 + b * 0x20 + f. Register 0x04 holds the bank bits
// (5, 6), register 0x03 the page bits (5, 6).
#include "LinkerFixture.h"
#include "PatchTable.h"

namespace {

const uint32_t kOnePage = 0x0104;   // K12-004: 1 page, 1 bank
const uint32_t kFourPages = 0x0120; // K12-032: 4 pages

TEST(Core12Patcher, WritesEachRelocationType) {
  Linker linker;
  useProcessor(linker, kCore12Code); // 2 pages
  const PatchRow rows[] = {
      {"LOW, addend -4; bits 15..8 stay", RELOCT_LOW, {0xAC00}, 0x1234, -4, {0xAC30}},
      {"HIGH, addend -4", RELOCT_HIGH, {0x0CFF}, 0x1234, -4, {0x0C12}},
      {"LOW of a value below zero", RELOCT_LOW, {0x0C00}, 0x10, -0x20, {0x0CF0}},
      {"HIGH of a value below zero", RELOCT_HIGH, {0x0C00}, 0x10, -0x20, {0x0CFF}},
      {"CALL: bits 7..0", RELOCT_CALL, {0x0900}, 0x02C5, 0, {0x09C5}},
      {"GOTO: bit 9 is dropped", RELOCT_GOTO, {0x0A00}, 0x03FF, 0, {0x0BFF}},
      {"F: bits 4..0", RELOCT_F, {0x0020}, 0x003F, 0, {0x003F}},
      {"TRIS: bits 2..0", RELOCT_TRIS, {0x0000}, 6, 0, {0x0006}},
      {"ALL: bits 15..0", RELOCT_ALL, {0x0000}, 0x12345, 0, {0x2345}},
      {"BANKSEL 0x30: BSF 0x04,5 and BCF 0x04,6", RELOCT_BANKSEL, {0xFFFF, 0xFFFF}, 0x30, 0, {0x05A4, 0x04C4}},
      {"BANKSEL 0x45: BCF 0x04,5 and BSF 0x04,6", RELOCT_BANKSEL, {0x0000, 0x0000}, 0x45, 0, {0x04A4, 0x05C4}},
      {"IBANKSEL as BANKSEL", RELOCT_IBANKSEL, {0x0000, 0x0000}, 0x45, 0, {0x04A4, 0x05C4}},
      {"PAGESEL on 2 pages: BSF 0x03,5 alone", RELOCT_PAGESEL, {0x0AAA, 0x0AAA}, 0x0600, 0, {0x05A3, 0x0AAA}},
      {"PAGESEL_BITS as PAGESEL", RELOCT_PAGESEL_BITS, {0x0AAA, 0x0AAA}, 0x0400, 0, {0x04A3, 0x0AAA}},
  };
  for (const PatchRow& row : rows)
    expectRow(linker, row);
  expectOnlyAccepted(linker, {RELOCT_CALL, RELOCT_GOTO, RELOCT_HIGH, RELOCT_LOW, RELOCT_BANKSEL, RELOCT_PAGESEL,
                              RELOCT_ALL, RELOCT_IBANKSEL, RELOCT_F, RELOCT_TRIS, RELOCT_PAGESEL_BITS});
}

// Page selection writes one word per page bit; bank selection always two.
TEST(Core12Patcher, SelectsThePagesThatTheProcessorHas) {
  const std::pair<uint32_t, PatchRow> rows[] = {
      {kOnePage, {"1 page: nothing", RELOCT_PAGESEL, {0x0AAA, 0x0AAA}, 0x0600, 0, {0x0AAA, 0x0AAA}}},
      {kFourPages, {"4 pages, page 3", RELOCT_PAGESEL, {0x0AAA, 0x0AAA}, 0x0600, 0, {0x05A3, 0x05C3}}},
      {kFourPages, {"4 pages, page 2", RELOCT_PAGESEL_BITS, {0x0AAA, 0x0AAA}, 0x0400, 0, {0x04A3, 0x05C3}}},
      {kOnePage, {"1 bank: both bank words", RELOCT_BANKSEL, {0x0AAA, 0x0AAA}, 0x30, 0, {0x05A4, 0x04C4}}},
  };
  for (const auto& row : rows) {
    Linker linker;
    useProcessor(linker, row.first);
    expectRow(linker, row.second);
  }
}

// A Core12 call holds the low eight bits of its target: the link refuses a
// call into the upper half of a 0x200-word page, before anything is patched.
TEST(Core12CallTargets, MustLieInTheLowerHalfOfAPage) {
  struct Row {
    uint16_t type;
    uint32_t value;
    int16_t addend;
    bool refused;
  };
  const Row rows[] = {
      {RELOCT_CALL, 0x0FF, 0, false},  {RELOCT_CALL, 0x100, 0, true},    {RELOCT_CALL, 0x1FF, 0, true},
      {RELOCT_CALL, 0x200, 0, false},  {RELOCT_CALL, 0x2FF, 0, false},   {RELOCT_CALL, 0x300, 0, true},
      {RELOCT_CALL, 0x105, -6, false}, {RELOCT_CALL, 0x0F0, 0x10, true}, {RELOCT_CALL, 0, -1, true},
      {RELOCT_GOTO, 0x100, 0, false},  {RELOCT_LOW, 0x1FF, 0, false},
  };
  for (uint32_t processor : {kCore12Code, kCore14Code, kCore16Code, kCore16ECode}) {
    for (const Row& row : rows) {
      Linker linker;
      useProcessor(linker, processor);
      CoffBuilder object;
      CoffBuilder::Section code(".code", STYP_TEXT, std::string(4, '\0'));
      code.relocs = {{0, 1, 0, RELOCT_LOW}, {2, 1, row.addend, row.type}};
      object.addSection(code);
      object.addSymbol({"a_routine_name", 0, 1, 0, C_EXT});
      object.addSymbol({"callee", row.value, N_ABS, 0, C_EXT});
      addInput(linker, object, "lib.o");
      linker.mergeStringTbls();
      std::string err = "unchanged";
      bool refused = row.refused && processor == kCore12Code;
      EXPECT_EQ(linker.verifyRelocations(err), !refused) << std::hex << row.value << " " << row.addend;
      EXPECT_EQ(err, refused ? "file 'lib.o', section '.code', performs a call to \n symbol 'callee' which is not "
                               "in the lower half of a page."
                             : "unchanged");
    }
  }
}

} // namespace
