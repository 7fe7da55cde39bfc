// The instruction patterns of the four cores against rows written out here by
// hand (type, mnemonic, mask, value), apart from the code's own table, so that
// a row swapped or mistyped there shows here.
#include "Instruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstructionEncoding.h"

namespace {

// A word belongs to a row when (word & mask) == value, so value may have no bit outside mask or
// the row could never match. The bits that mask leaves clear are free: ADDWF of Core14, value
// 0x0700 under mask 0x3F00, takes the words 0x0700 to 0x07FF.
struct PatternRow {
  // The number is cast to InstType by the tests, so renumbering that enum fails here until the
  // rows follow.
  int type;
  const char* mnemonic;
  uint16_t mask;
  uint16_t value;
};

// Rows must stay in ascending type, since firstMatch takes the earliest hit. NOP's mask 0x3F9F
// leaves bits 5 and 6 free, so 0x0000, 0x0020, 0x0040 and 0x0060 are NOP. The last of these also
// fits TRIS, which stands later and loses it.
const PatternRow kCore14Rows[] = {
      {1, "ADDLW", 0x3E00, 0x3E00}, {2, "ADDWF", 0x3F00, 0x0700}, {4, "ANDLW", 0x3F00, 0x3900},
      {5, "ANDWF", 0x3F00, 0x0500}, {7, "BCF", 0x3C00, 0x1000}, {15, "BSF", 0x3C00, 0x1400},
      {16, "BTFSC", 0x3C00, 0x1800}, {17, "BTFSS", 0x3C00, 0x1C00}, {20, "CALL", 0x3800, 0x2000},
      {21, "CLRF", 0x3F80, 0x0180}, {22, "CLRW", 0x3F80, 0x0100}, {23, "CLRWDT", 0x3FFF, 0x0064},
      {24, "COMF", 0x3F00, 0x0900}, {30, "DECF", 0x3F00, 0x0300}, {31, "DECFSZ", 0x3F00, 0x0B00},
      {32, "GOTO", 0x3800, 0x2800}, {34, "INCF", 0x3F00, 0x0A00}, {35, "INCFSZ", 0x3F00, 0x0F00},
      {37, "IORLW", 0x3F00, 0x3800}, {38, "IORWF", 0x3F00, 0x0400}, {42, "MOVF", 0x3F00, 0x0800},
      {47, "MOVLW", 0x3C00, 0x3000}, {49, "MOVWF", 0x3F80, 0x0080}, {54, "NOP", 0x3F9F, 0x0000},
      {55, "OPTION", 0x3FFF, 0x0062}, {61, "RETFIE", 0x3FFF, 0x0009}, {62, "RETLW", 0x3C00, 0x3400},
      {63, "RETURN", 0x3FFF, 0x0008}, {65, "RLF", 0x3F00, 0x0D00}, {68, "RRF", 0x3F00, 0x0C00},
      {71, "SLEEP", 0x3FFF, 0x0063}, {74, "SUBLW", 0x3E00, 0x3C00}, {75, "SUBWF", 0x3F00, 0x0200},
      {77, "SWAPF", 0x3F00, 0x0E00}, {92, "TRIS", 0x3FF8, 0x0060}, {95, "XORLW", 0x3F00, 0x3A00},
      {96, "XORWF", 0x3F00, 0x0600},
};

// The widest patterns fix just the top three bits: CALL takes 0xE000 to 0xFFFF and GOTO 0xC000 to
// 0xDFFF. The one-word patterns, such as STOP at 0x0001, have mask 0xFFFF and leave no bit free.
const PatternRow kCore16Rows[] = {
      {1, "ADDLW", 0xFF00, 0xB100}, {2, "ADDWF", 0xFE00, 0x0E00}, {3, "ADDWFC", 0xFE00, 0x1000},
      {4, "ANDLW", 0xFF00, 0xB500}, {5, "ANDWF", 0xFE00, 0x0A00}, {7, "BCF", 0xF800, 0x8800},
      {15, "BSF", 0xF800, 0x8000}, {16, "BTFSC", 0xF800, 0x9800}, {17, "BTFSS", 0xF800, 0x9000},
      {18, "BTG", 0xF800, 0x3800}, {20, "CALL", 0xE000, 0xE000}, {21, "CLRF", 0xFE00, 0x2800},
      {23, "CLRWDT", 0xFFFF, 0x0004}, {24, "COMF", 0xFE00, 0x1200}, {25, "CPFSEQ", 0xFF00, 0x3100},
      {26, "CPFSGT", 0xFF00, 0x3200}, {27, "CPFSLT", 0xFF00, 0x3000}, {28, "DAW", 0xFE00, 0x2E00},
      {29, "DCFSNZ", 0xFE00, 0x2600}, {30, "DECF", 0xFE00, 0x0600}, {31, "DECFSZ", 0xFE00, 0x1600},
      {32, "GOTO", 0xE000, 0xC000}, {34, "INCF", 0xFE00, 0x1400}, {35, "INCFSZ", 0xFE00, 0x1E00},
      {36, "INFSNZ", 0xFE00, 0x2400}, {37, "IORLW", 0xFF00, 0xB300}, {38, "IORWF", 0xFE00, 0x0800},
      {39, "LCALL", 0xFF00, 0xB700}, {41, "LOG", 0xFFFF, 0x0008}, {44, "MOVFP", 0xE000, 0x6000},
      {45, "MOVLB", 0xFF00, 0xB800}, {46, "MOVLR", 0xFE00, 0xBA00}, {47, "MOVLW", 0xFF00, 0xB000},
      {48, "MOVPF", 0xE000, 0x4000}, {49, "MOVWF", 0xFF00, 0x0100}, {50, "MULLW", 0xFF00, 0xBC00},
      {51, "MULWF", 0xFF00, 0x3400}, {53, "NEGW", 0xFE00, 0x2C00}, {54, "NOP", 0xFFFF, 0x0000},
      {56, "PAUSE", 0xFFFF, 0x000E}, {61, "RETFIE", 0xFFFF, 0x0005}, {62, "RETLW", 0xFF00, 0xB600},
      {63, "RETURN", 0xFFFF, 0x0002}, {64, "RLCF", 0xFE00, 0x1A00}, {66, "RLNCF", 0xFE00, 0x2200},
      {67, "RRCF", 0xFE00, 0x1800}, {69, "RRNCF", 0xFE00, 0x2000}, {70, "SETF", 0xFE00, 0x2A00},
      {71, "SLEEP", 0xFFFF, 0x0003}, {72, "STOP", 0xFFFF, 0x0001}, {74, "SUBLW", 0xFF00, 0xB200},
      {75, "SUBWF", 0xFE00, 0x0400}, {76, "SUBWFB", 0xFE00, 0x0200}, {77, "SWAPF", 0xFE00, 0x1C00},
      {78, "TABLRD", 0xFC00, 0xA800}, {79, "TABLWT", 0xFC00, 0xAC00}, {88, "TLRD", 0xFC00, 0xA000},
      {89, "TLWT", 0xFC00, 0xA400}, {93, "TSTFSZ", 0xFF00, 0x3300}, {95, "XORLW", 0xFF00, 0xB400},
      {96, "XORWF", 0xFE00, 0x0C00},
};

// TRIS has value 0x0000 under mask 0x0FF8 and so fits 0x000 to 0x007. NOP, OPTION, SLEEP and
// CLRWDT have smaller type numbers and take 0, 2, 3 and 4, which leaves 1, 5, 6 and 7 to TRIS.
// Moving TRIS ahead of them would change the expected type of those four words.
const PatternRow kCore12Rows[] = {
      {2, "ADDWF", 0x0FC0, 0x01C0}, {4, "ANDLW", 0x0F00, 0x0E00}, {5, "ANDWF", 0x0FC0, 0x0140},
      {7, "BCF", 0x0F00, 0x0400}, {15, "BSF", 0x0F00, 0x0500}, {16, "BTFSC", 0x0F00, 0x0600},
      {17, "BTFSS", 0x0F00, 0x0700}, {20, "CALL", 0x0F00, 0x0900}, {21, "CLRF", 0x0FE0, 0x0060},
      {22, "CLRW", 0x0FFF, 0x0040}, {23, "CLRWDT", 0x0FFF, 0x0004}, {24, "COMF", 0x0FC0, 0x0240},
      {30, "DECF", 0x0FC0, 0x00C0}, {31, "DECFSZ", 0x0FC0, 0x02C0}, {32, "GOTO", 0x0E00, 0x0A00},
      {34, "INCF", 0x0FC0, 0x0280}, {35, "INCFSZ", 0x0FC0, 0x03C0}, {37, "IORLW", 0x0F00, 0x0D00},
      {38, "IORWF", 0x0FC0, 0x0100}, {42, "MOVF", 0x0FC0, 0x0200}, {47, "MOVLW", 0x0F00, 0x0C00},
      {49, "MOVWF", 0x0FE0, 0x0020}, {54, "NOP", 0x0FFF, 0x0000}, {55, "OPTION", 0x0FFF, 0x0002},
      {62, "RETLW", 0x0F00, 0x0800}, {65, "RLF", 0x0FC0, 0x0340}, {68, "RRF", 0x0FC0, 0x0300},
      {71, "SLEEP", 0x0FFF, 0x0003}, {75, "SUBWF", 0x0FC0, 0x0080}, {77, "SWAPF", 0x0FC0, 0x0380},
      {92, "TRIS", 0x0FF8, 0x0000}, {95, "XORLW", 0x0F00, 0x0F00}, {96, "XORWF", 0x0FC0, 0x0180},
};

// RETFIE and RETURN have mask 0xFFFE, so bit 0 is free and both 0x0012 and 0x0013 are RETURN. The
// eight TBLRD and TBLWT forms are told apart by the whole word, 0x0008 to 0x000F. WORD2 takes the
// full block from 0xF000 up.
const PatternRow kCore16ERows[] = {
      {1, "ADDLW", 0xFF00, 0x0F00}, {2, "ADDWF", 0xFC00, 0x2400}, {3, "ADDWFC", 0xFC00, 0x2000},
      {4, "ANDLW", 0xFF00, 0x0B00}, {5, "ANDWF", 0xFC00, 0x1400}, {6, "BC", 0xFF00, 0xE200},
      {7, "BCF", 0xF000, 0x9000}, {8, "BN", 0xFF00, 0xE600}, {9, "BNC", 0xFF00, 0xE300},
      {10, "BNN", 0xFF00, 0xE700}, {11, "BNOV", 0xFF00, 0xE500}, {12, "BNZ", 0xFF00, 0xE100},
      {13, "BOV", 0xFF00, 0xE400}, {14, "BRA", 0xF800, 0xD000}, {15, "BSF", 0xF000, 0x8000},
      {16, "BTFSC", 0xF000, 0xB000}, {17, "BTFSS", 0xF000, 0xA000}, {18, "BTG", 0xF000, 0x7000},
      {19, "BZ", 0xFF00, 0xE000}, {20, "CALL", 0xFE00, 0xEC00}, {21, "CLRF", 0xFE00, 0x6A00},
      {23, "CLRWDT", 0xFFFF, 0x0004}, {24, "COMF", 0xFC00, 0x1C00}, {25, "CPFSEQ", 0xFE00, 0x6200},
      {26, "CPFSGT", 0xFE00, 0x6400}, {27, "CPFSLT", 0xFE00, 0x6000}, {28, "DAW", 0xFFFF, 0x0007},
      {29, "DCFSNZ", 0xFC00, 0x4C00}, {30, "DECF", 0xFC00, 0x0400}, {31, "DECFSZ", 0xFC00, 0x2C00},
      {32, "GOTO", 0xFF00, 0xEF00}, {33, "HALT", 0xFFFF, 0x0001}, {34, "INCF", 0xFC00, 0x2800},
      {35, "INCFSZ", 0xFC00, 0x3C00}, {36, "INFSNZ", 0xFC00, 0x4800}, {37, "IORLW", 0xFF00, 0x0900},
      {38, "IORWF", 0xFC00, 0x1000}, {40, "LFSR", 0xFFC0, 0xEE00}, {41, "LOG", 0xFFFF, 0x0021},
      {42, "MOVF", 0xFC00, 0x5000}, {43, "MOVFF", 0xF000, 0xC000}, {45, "MOVLB", 0xFF00, 0x0100},
      {47, "MOVLW", 0xFF00, 0x0E00}, {49, "MOVWF", 0xFE00, 0x6E00}, {50, "MULLW", 0xFF00, 0x0D00},
      {51, "MULWF", 0xFE00, 0x0200}, {52, "NEGF", 0xFE00, 0x6C00}, {54, "NOP", 0xFFFF, 0x0000},
      {56, "PAUSE", 0xFFFF, 0x0022}, {57, "POP", 0xFFFF, 0x0006}, {58, "PUSH", 0xFFFF, 0x0005},
      {59, "RCALL", 0xF800, 0xD800}, {60, "RESET", 0xFFFF, 0x00FF}, {61, "RETFIE", 0xFFFE, 0x0010},
      {62, "RETLW", 0xFF00, 0x0C00}, {63, "RETURN", 0xFFFE, 0x0012}, {64, "RLCF", 0xFC00, 0x3400},
      {66, "RLNCF", 0xFC00, 0x4400}, {67, "RRCF", 0xFC00, 0x3000}, {69, "RRNCF", 0xFC00, 0x4000},
      {70, "SETF", 0xFE00, 0x6800}, {71, "SLEEP", 0xFFFF, 0x0003}, {72, "STOP", 0xFFFF, 0x0020},
      {73, "SUBFWB", 0xFC00, 0x5400}, {74, "SUBLW", 0xFF00, 0x0800}, {75, "SUBWF", 0xFC00, 0x5C00},
      {76, "SUBWFB", 0xFC00, 0x5800}, {77, "SWAPF", 0xFC00, 0x3800}, {80, "TBLRD", 0xFFFF, 0x0008},
      {81, "TBLRDPOSTDEC", 0xFFFF, 0x000A}, {82, "TBLRDPOSTINC", 0xFFFF, 0x0009}, {83, "TBLRDPREINC", 0xFFFF, 0x000B},
      {84, "TBLWT", 0xFFFF, 0x000C}, {85, "TBLWTPOSTDEC", 0xFFFF, 0x000E}, {86, "TBLWTPOSTINC", 0xFFFF, 0x000D},
      {87, "TBLWTPREINC", 0xFFFF, 0x000F}, {90, "TRAP", 0xFFFF, 0x00E0}, {91, "TRET", 0xFFFF, 0x00E1},
      {93, "TSTFSZ", 0xFE00, 0x6600}, {94, "WORD2", 0xF000, 0xF000}, {95, "XORLW", 0xFF00, 0x0A00},
      {96, "XORWF", 0xFC00, 0x1800},
};

struct CoreTable {
  InstSet set;
  const char* name;
  // Being all ones, it is also the last word of the exhaustive loop, the word of ones to encode
  // into, and the limit on the free bits.
  uint16_t width; // the bits a word of the core has
  std::vector<PatternRow> rows;
};

// Each call builds fresh copies of the rows. A range-for over the returned temporary keeps it
// alive until the loop ends, so references to a core and pointers to its rows hold inside the body
// but not after it.
std::vector<CoreTable> coreTables() {
  return {
      {Core14, "Core14", 0x3FFF, {std::begin(kCore14Rows), std::end(kCore14Rows)}},
      {Core16, "Core16", 0xFFFF, {std::begin(kCore16Rows), std::end(kCore16Rows)}},
      {Core12, "Core12", 0x0FFF, {std::begin(kCore12Rows), std::end(kCore12Rows)}},
      {Core16E, "Core16E", 0xFFFF, {std::begin(kCore16ERows), std::end(kCore16ERows)}},
  };
}

// The rows are tried in type order; the first that matches decodes the word.
const PatternRow* firstMatch(const CoreTable& core, uint16_t word) {
  // The result points into core.rows, not into the constant arrays, so a caller may compare it
  // with the address of a row from the same CoreTable.
  for (const PatternRow& row : core.rows)
    if ((word & row.mask) == row.value)
      return &row;
  // No row fits: the word is no instruction on this core.
  return nullptr;
}

// Pads to four digits, so that words line up in failure messages. Even a full 32-bit value needs
// 11 characters with the terminator and fits the buffer.
std::string hex(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

// The value alone, and the value with every bit the pattern leaves free, decode
// as the row's mnemonic; only TRIS's own value belongs to NOP, which comes first.
// Encoding the type into a zero word gives the value, into a word of ones the
// value with the free bits kept.
TEST(InstructionTable, EachRowDecodesAndEncodes) {
  for (const CoreTable& core : coreTables()) {
    for (const PatternRow& row : core.rows) {
      const InstType type = static_cast<InstType>(row.type);
      const std::string where = std::string(core.name) + " " + row.mnemonic;
      // Ties the number in the row to its name before the type is used for decoding and encoding.
      EXPECT_STREQ(getInstName(type), row.mnemonic) << where;
      // The complement also sets the bits above the core's word, and core.width removes them. For
      // ADDWF of Core14, 0x3FFF & ~0x3F00 gives 0x00FF.
      const uint16_t freeBits = static_cast<uint16_t>(core.width & ~row.mask);
      // The or yields an int, so the cast is needed to give both list elements the same type.
      for (uint16_t word : {row.value, static_cast<uint16_t>(row.value | freeBits)}) {
        ASSERT_TRUE(isOpcodeValid(word, core.set)) << where << " " << hex(word);
        // This cannot be null: the word was built from this row and fits it, so the search ends
        // here at the latest.
        const PatternRow* expected = firstMatch(core, word);
        EXPECT_STREQ(getInstName(getInstType(word, core.set)), expected->mnemonic) << where << " " << hex(word);
        // An earlier row took the word. For TRIS of Core14 that happens with 0x0060, while 0x0067,
        // with its free bits set, comes back as TRIS.
        if (expected != &row) {
          EXPECT_STREQ(row.mnemonic, "TRIS") << where << ": only TRIS shares its value with an earlier row";
        }
      }
      uint16_t word = 0;
      setInstType(&word, type, core.set);
      EXPECT_EQ(hex(word), hex(row.value)) << where << " from a zero word";
      // Starting from ones shows that encoding clears the masked bits before setting the value.
      // ADDWF of Core14 must turn 0x3FFF into 0x07FF; merely or-ing 0x0700 in would leave 0x3FFF.
      word = core.width;
      setInstType(&word, type, core.set);
      EXPECT_EQ(hex(word), hex(row.value | freeBits)) << where << " from a word of ones";
    }
  }
}

// Every word of the core's width: an instruction exactly when a row matches,
// and then the type of the first row that does.
TEST(InstructionTable, EveryWordAsTheRowsSay) {
  for (const CoreTable& core : coreTables()) {
    // The counter is wider than a word because width is 0xFFFF on two cores; a 16-bit counter
    // would wrap to zero and the loop would not end.
    for (uint32_t word = 0; word <= core.width; ++word) {
      const uint16_t w = static_cast<uint16_t>(word);
      const PatternRow* expected = firstMatch(core, w);
      // An ASSERT ends the test at the first wrong word, where an EXPECT could report thousands.
      ASSERT_EQ(isOpcodeValid(w, core.set), expected != nullptr) << core.name << " " << hex(word);
      if (expected != nullptr) {
        ASSERT_EQ(static_cast<int>(getInstType(w, core.set)), expected->type) << core.name << " " << hex(word);
      }
    }
  }
}

} // namespace
