// Core16E relocations, always a field of one word. Words: CALL 0xEC00 + k
// (s in bit 8), GOTO 0xEF00 + k, the second word of CALL, GOTO, LFSR and
// MOVFF 0xF000 + k (12 bits), MOVFF 0xC000 + f, LFSR 0xEE00 + f * 0x10 + k
// (4 bits), BRA 0xD000 + n (11 bits), BC 0xE200 + n (8 bits), MOVLW 0x0E00 +
// k, MOVLB 0x0100 + k, MOVWF 0x6E00 + f with the access bit 8 (0x6F00 for
// the bank). Program memory counts bytes; a branch holds its distance from
// the next instruction in words.
#include "LinkerFixture.h"
#include "PatchTable.h"

namespace {

// The patched instruction lies at 0x1000: a branch's distance is V - 0x1002.
const uint32_t kLoadStart = 0x1000;

// Expected for CALL and GOTO. Messages are compared exactly, so this text and the next, which
// differ in "can not" and "cannot", must not be merged into one constant.
const char* const kOddCall =
    "Symbol 'target' is not word-aligned.\nIt can not be used as the target of a call or goto instruction.";
// Expected for BRA and CONDBRA when the distance is within range but odd.
const char* const kOddBranch =
    "Symbol 'target' is not word-aligned.\nIt cannot be used as the target of a call or goto instruction.";
// Shared by BRA and CONDBRA, whose limits differ: -2048 to 2046 bytes for the 11-bit field, -256
// to 254 for the 8-bit one.
const char* const kFarBranch = "Symbol 'target' out of range of relative branch instruction.";

// The message opens with the register's name, not the symbol's, so the rows below also check which
// register an address is taken for.
std::string movffTo(const std::string& reg) {
  return reg + " cannot be used as the destination of a MOVFF instruction.";
}

TEST(Core16EPatcher, WritesEachRelocationType) {
  Linker linker;
  useProcessor(linker, kCore16ECode);
  // Both ends of a range belong to the access bank: the ACCESS rows expect 0x05F inside and 0x060
  // outside. The banks must be in place before the rows run, or the rows that expect a cleared
  // access bit would fail.
  linker.cAccessBanks.push_back(dataBank("accesslow", 0x000, 0x05F));
  linker.cAccessBanks.push_back(dataBank("accesshigh", 0xF60, 0xFFF));
  // CALL and CALL2 split one word address: 0x1234 is word 0x91A, whose low 8 bits 0x1A go into the
  // first word and the rest, 9, into the second. Only the first word's relocation refuses an odd
  // address. BRA to 0x1800 spans 0x1800 - 0x1002 = 2046 bytes, or 0x3FF words, the furthest
  // forward; 0x0802 is -1024 words, stored as 0x400. FF2 checks the address after the addend and
  // after the cut to 12 bits, so 0xFF0 + 9 is PCL and 0x1FFF is TOSU. Rows with a message leave
  // the after words empty, since expectRow then compares with the words before.
  const PatchRow rows[] = {
      {"CALL: bits 8..1", RELOCT_CALL, {0xEC00}, 0x1234, 0, {0xEC1A}},
      {"CALL keeps its s bit", RELOCT_CALL, {0xED00}, 0x1234, 0, {0xED1A}},
      {"CALL to an odd address", RELOCT_CALL, {0xEC00}, 0x1235, 0, {}, kOddCall},
      {"GOTO", RELOCT_GOTO, {0xEF00}, 0x2468, 0, {0xEF34}},
      {"GOTO to an odd address after the addend", RELOCT_GOTO, {0xEF00}, 0x2468, 1, {}, kOddCall},
      {"CALL2: bits 20..9", RELOCT_CALL2, {0xF000}, 0x1234, 0, {0xF009}},
      {"CALL2 of an odd address is written", RELOCT_CALL2, {0xF000}, 0x1235, 0, {0xF009}},
      {"CALL2 at the top of memory", RELOCT_CALL2, {0xF000}, 0x1FFFFE, 0, {0xFFFF}},
      {"HIGH", RELOCT_HIGH, {0x0E00}, 0x123456, 0, {0x0E34}},
      {"LOW", RELOCT_LOW, {0x0EFF}, 0x123456, 0, {0x0E56}},
      {"UPPER", RELOCT_UPPER, {0x0E00}, 0x123456, 0, {0x0E12}},
      {"BANKSEL: the bank number", RELOCT_BANKSEL, {0x01FF}, 0x0345, 0, {0x0103}},
      {"IBANKSEL", RELOCT_IBANKSEL, {0x0100}, 0x0345, 0, {0x0103}},
      {"MOVLB", RELOCT_MOVLB, {0x0100}, 0x0345, 0, {0x0103}},
      {"F: bits 7..0, access bit kept", RELOCT_F, {0x6F00}, 0x01A5, 0, {0x6FA5}},
      {"ALL", RELOCT_ALL, {0x0000}, 0x12345, 0, {0x2345}},
      {"FF1: source", RELOCT_FF1, {0xC000}, 0x123, 0, {0xC123}},
      {"FF1 may read TOSU", RELOCT_FF1, {0xC000}, 0xFFF, 0, {0xCFFF}},
      {"FF2: destination", RELOCT_FF2, {0xF000}, 0xFFA, 0, {0xFFFA}},
      {"FF2 to TOSU", RELOCT_FF2, {0xF000}, 0xFFF, 0, {}, movffTo("TOSU")},
      {"FF2 to TOSH", RELOCT_FF2, {0xF000}, 0xFFE, 0, {}, movffTo("TOSH")},
      {"FF2 to TOSL", RELOCT_FF2, {0xF000}, 0xFFD, 0, {}, movffTo("TOSL")},
      {"FF2 to PCL after the addend", RELOCT_FF2, {0xF000}, 0xFF0, 9, {}, movffTo("PCL")},
      {"FF2 whose 12 written bits name TOSU", RELOCT_FF2, {0xF000}, 0x1FFF, 0, {}, movffTo("TOSU")},
      {"LFSR1: bits 11..8, register kept", RELOCT_LFSR1, {0xEE10}, 0x345, 0, {0xEE13}},
      {"LFSR2: bits 7..0", RELOCT_LFSR2, {0xF000}, 0x345, 0, {0xF045}},
      {"BRA 2046 forward", RELOCT_BRA, {0xD000}, 0x1800, 0, {0xD3FF}},
      {"BRA 2048 back", RELOCT_BRA, {0xD000}, 0x0802, 0, {0xD400}},
      {"BRA to itself", RELOCT_BRA, {0xD000}, 0x1000, 0, {0xD7FF}},
      {"BRA to the next instruction", RELOCT_BRA, {0xD7FF}, 0x1002, 0, {0xD000}},
      {"BRA 2047 forward", RELOCT_BRA, {0xD000}, 0x1801, 0, {}, kFarBranch},
      {"BRA 2048 forward", RELOCT_BRA, {0xD000}, 0x1802, 0, {}, kFarBranch},
      {"BRA 2050 back", RELOCT_BRA, {0xD000}, 0x0800, 0, {}, kFarBranch},
      {"BRA 3 forward", RELOCT_BRA, {0xD000}, 0x1005, 0, {}, kOddBranch},
      {"BRA far and odd: the range counts first", RELOCT_BRA, {0xD000}, 0x1803, 0, {}, kFarBranch},
      {"CONDBRA 254 forward", RELOCT_CONDBRA, {0xE200}, 0x1100, 0, {0xE27F}},
      {"CONDBRA 256 back", RELOCT_CONDBRA, {0xE200}, 0x0F02, 0, {0xE280}},
      {"CONDBRA 255 forward", RELOCT_CONDBRA, {0xE200}, 0x1101, 0, {}, kFarBranch},
      {"CONDBRA 258 back", RELOCT_CONDBRA, {0xE200}, 0x0F00, 0, {}, kFarBranch},
      {"CONDBRA 1 forward", RELOCT_CONDBRA, {0xE200}, 0x1003, 0, {}, kOddBranch},
      {"ACCESS: first address of an access bank", RELOCT_ACCESS, {0x6F00}, 0x000, 0, {0x6E00}},
      {"ACCESS: last address of an access bank", RELOCT_ACCESS, {0x6F00}, 0x05F, 0, {0x6E00}},
      {"ACCESS: the address after it", RELOCT_ACCESS, {0x6E00}, 0x060, 0, {0x6F00}},
      {"ACCESS: in the second access bank", RELOCT_ACCESS, {0x6F00}, 0xF60, 0, {0x6E00}},
  };
  // The branch rows depend on this load start: from the default of 0, a BRA to 0x1800 would span
  // 0x17FE bytes and be out of range.
  for (const PatchRow& row : rows)
    expectRow(linker, row, "target", kLoadStart);
  // The SCNSZ and SCNEND types have no rows above but must be listed: against the plain symbol
  // "target" they fail with a message of their own, not with "unsupported relocation type."
  expectOnlyAccepted(linker, {RELOCT_CALL,         RELOCT_GOTO,        RELOCT_HIGH,        RELOCT_LOW,
                              RELOCT_BANKSEL,      RELOCT_ALL,         RELOCT_IBANKSEL,    RELOCT_F,
                              RELOCT_MOVLB,        RELOCT_CALL2,       RELOCT_FF1,         RELOCT_FF2,
                              RELOCT_LFSR1,        RELOCT_LFSR2,       RELOCT_BRA,         RELOCT_CONDBRA,
                              RELOCT_UPPER,        RELOCT_ACCESS,      RELOCT_SCNSZ_LOW,   RELOCT_SCNSZ_HIGH,
                              RELOCT_SCNSZ_UPPER,  RELOCT_SCNEND_LOW,  RELOCT_SCNEND_HIGH, RELOCT_SCNEND_UPPER,
                              RELOCT_SCNEND_LFSR1, RELOCT_SCNEND_LFSR2});
}

// Address 0x000 lies in an access bank in the test above. With cAccessBanks left empty the same
// address must get bit 8 set, and the word starts with that bit clear so that the change is
// visible.
TEST(Core16EPatcher, WithoutAccessBanksEveryAddressIsBanked) {
  Linker linker;
  useProcessor(linker, kCore16ECode);
  expectRow(linker, {"no ACCESSBANK", RELOCT_ACCESS, {0x6E00}, 0x000, 0, {0x6F00}});
}

// The size and end of the section that a symbol ".name" names: "table" of
// 0x12345 bytes at 0x200 ends at 0x12544.
TEST(Core16EPatcher, WritesTheSizeOrEndOfASection) {
  Linker linker;
  useProcessor(linker, kCore16ECode);
  // Sizes are keyed by the section's name without the dot that the symbol carries, and are entered
  // directly, as no input is loaded here.
  linker.cScnSize["table"] = 0x12345;
  // A section of size 0 is still a known section, unlike one that has no entry at all.
  linker.cScnSize["empty"] = 0;
  // The end is the last address, value + size - 1: 0x200 + 0x12345 - 1 = 0x12544, so LOW is 0x44,
  // HIGH 0x25 and UPPER 0x01, and the LFSR pair takes 5 and 0x44. The size types leave the
  // symbol's value out but add the addend, 0x45 + 1 = 0x46. The BRA row fails on distance, 0x200 -
  // 0x1002 = -3586 bytes, and its message quotes the name without the dot.
  const PatchRow table[] = {
      {"SCNSZ_LOW", RELOCT_SCNSZ_LOW, {0x0E00}, 0x200, 0, {0x0E45}},
      {"SCNSZ_LOW plus the addend", RELOCT_SCNSZ_LOW, {0x0E00}, 0x200, 1, {0x0E46}},
      {"SCNSZ_HIGH ignores the value", RELOCT_SCNSZ_HIGH, {0x0E00}, 0xFF00, 0, {0x0E23}},
      {"SCNSZ_UPPER", RELOCT_SCNSZ_UPPER, {0x0E00}, 0x200, 0, {0x0E01}},
      {"SCNEND_LOW", RELOCT_SCNEND_LOW, {0x0E00}, 0x200, 0, {0x0E44}},
      {"SCNEND_HIGH", RELOCT_SCNEND_HIGH, {0x0E00}, 0x200, 0, {0x0E25}},
      {"SCNEND_UPPER", RELOCT_SCNEND_UPPER, {0x0E00}, 0x200, 0, {0x0E01}},
      {"SCNEND_LFSR1", RELOCT_SCNEND_LFSR1, {0xEE00}, 0x200, 0, {0xEE05}},
      {"SCNEND_LFSR2", RELOCT_SCNEND_LFSR2, {0xF000}, 0x200, 0, {0xF044}},
      {"a failure quotes the section's name",
       RELOCT_BRA,
       {0xD000},
       0x200,
       0,
       {},
       "Symbol 'table' out of range of relative branch instruction."},
  };
  for (const PatchRow& row : table)
    expectRow(linker, row, ".table", kLoadStart);
  // With size 0 the end falls one below the start: 0x200 + 0 - 1 = 0x1FF, whose low byte is 0xFF.
  // The row is accepted, not refused.
  expectRow(linker, {"SCNEND_LOW of an empty section", RELOCT_SCNEND_LOW, {0x0E00}, 0x200, 0, {0x0EFF}}, ".empty");
  // The name has the leading dot but no entry in cScnSize, so the relocation is refused instead of
  // being given size 0.
  expectRow(linker,
            {"SCNSZ_LOW of no section",
             RELOCT_SCNSZ_LOW,
             {0x0E00},
             0x200,
             0,
             {},
             "Section 'nosuch' is not a section of the link, so it has no size or end."},
            ".nosuch");
  // The default symbol name "target" has no leading dot, so it counts as an ordinary symbol and
  // gets a different message from that of an unknown section.
  expectRow(linker, {"SCNEND_HIGH of a symbol",
                     RELOCT_SCNEND_HIGH,
                     {0x0E00},
                     0x200,
                     0,
                     {},
                     "Symbol 'target' is not a section, so it has no section size or end."});
}

} // namespace
