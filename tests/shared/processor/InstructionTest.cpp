/*
 * Checks instruction decoding on four cores from two sides. Sweeps over the words of a core
 * compare isOpcodeValid, getInstType and getOperand with the rows of instructionTable, while cases
 * written out by hand pin words, names, operand flags and relocation codes, so that an error in
 * the table itself shows too. Validity is asked first, and type and operands are compared just for
 * words that pass. The functions bound to one core are held against those that take an InstSet.
 * The tests share constant data alone and can run in any order.
 */
#include "Instruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "InstructionTable.h"

namespace {

struct Core {
  InstSet set;
  const char* name;
  uint32_t wordCount;  // words of the core's width
  // The bits of a 16-bit word that lie above the core's width and must not affect decoding. It is
  // 0 for the 16-bit cores, where setting them gives back the same word.
  uint16_t ignoredBits;
};

const Core cores[] = {
    {Core14, "Core14", 0x4000, 0xC000},
    {Core16, "Core16", 0x10000, 0},
    {Core12, "Core12", 0x1000, 0xF000},
    {Core16E, "Core16E", 0x10000, 0},
};

// Both ends belong to the range, so a single word is written with first equal to last, as {0x0002,
// 0x0002}.
struct Range {
  uint16_t first;
  uint16_t last;
};

// The words of each core that are no instruction.
std::vector<Range> invalidRanges(InstSet set) {
  // The sizes add up to the counts expected in EveryWordDecodesAsTheRowItMatches. For Core12 the
  // ranges hold 24 and 31 words, and 4096 - 55 = 4041 valid ones. For Core14 they hold 7 + 22 + 31
  // + 31 + 24 + 256 = 371, and 16384 - 371 = 16013. A change to a range needs the matching change
  // there.
  switch (set) {
  case Core12:
    return {{0x008, 0x01F}, {0x041, 0x05F}};
  case Core14:
    return {{0x0001, 0x0007}, {0x000A, 0x001F}, {0x0021, 0x003F}, {0x0041, 0x005F}, {0x0068, 0x007F}, {0x3B00, 0x3BFF}};
  case Core16:
    return {{0x0006, 0x0007}, {0x0009, 0x000D}, {0x000F, 0x00FF}, {0x3500, 0x37FF}, {0xB900, 0xB9FF}, {0xBD00, 0xBFFF}};
  case Core16E:
    return {{0x0002, 0x0002}, {0x0014, 0x001F}, {0x0023, 0x00DF}, {0x00E2, 0x00FE}, {0xE800, 0xEBFF}, {0xEE40, 0xEEFF}};
  }
  // For a set outside the switch no word counts as invalid.
  return {};
}

bool inRanges(const std::vector<Range>& ranges, uint32_t word) {
  for (const Range& r : ranges)
    if (word >= r.first && word <= r.last)
      return true;
  return false;
}

// The only words that match two rows: TRIS overlaps the words of NOP, OPTION,
// SLEEP and CLRWDT, which come first.
bool trisOverlap(InstSet set, uint32_t word) {
  // TRIS of Core12 fits 0x000 to 0x007, and four of those eight words have an earlier owner. The
  // other four, 1, 5, 6 and 7, match TRIS alone.
  if (set == Core12)
    return word == 0x000 || word == 0x002 || word == 0x003 || word == 0x004;
  // Here TRIS fits 0x0060 to 0x0067. NOP also owns 0x0000, 0x0020 and 0x0040, but those do not fit
  // TRIS and so match a single row.
  if (set == Core14)
    return word == 0x0060 || word == 0x0062 || word == 0x0063 || word == 0x0064;
  // The other two cores have no TRIS row and no overlap.
  return false;
}

// Compares three sources for every word of a core: the decoder, the rows of its own table matched
// here by plain masking, and the hand-written invalid ranges. The last keep the test from merely
// agreeing with a wrong table.
TEST(Instruction, EveryWordDecodesAsTheRowItMatches) {
  for (const Core& core : cores) {
    const InstructionTable& table = instructionTable(core.set);
    const std::vector<Range> invalid = invalidRanges(core.set);
    uint32_t valid = 0;
    for (uint32_t word = 0; word < core.wordCount; ++word) {
      // Collects all rows that fit instead of stopping at the first, since the number of matches
      // is itself checked below.
      std::vector<const InstructionRow*> matching;
      for (size_t r = 0; r < table.count; ++r)
        if ((word & table.rows[r].mask) == table.rows[r].value)
          matching.push_back(&table.rows[r]);
      const uint16_t w = static_cast<uint16_t>(word);
      ASSERT_EQ(isOpcodeValid(w, core.set), !matching.empty()) << core.name << " " << word;
      // Being in a range and matching no row must coincide, so both a gap missing from the ranges
      // and a listed range that decodes would fail.
      ASSERT_EQ(inRanges(invalid, word), matching.empty()) << core.name << " " << word;
      if (matching.empty())
        continue;
      ++valid;
      // A new row that overlaps another anywhere but at the TRIS words fails here, even when the
      // decoder still picks the intended one.
      ASSERT_EQ(matching.size(), trisOverlap(core.set, word) ? 2u : 1u) << core.name << " " << word;
      // Matches were added in table order, so the front one is the row with precedence: for 0x0062
      // on Core14 that is OPTION, not TRIS.
      ASSERT_EQ(getInstType(w, core.set), matching.front()->type) << core.name << " " << word;
      // Bits above the width change neither validity, type nor operands.
      const uint16_t high = static_cast<uint16_t>(w | core.ignoredBits);
      ASSERT_TRUE(isOpcodeValid(high, core.set));
      ASSERT_EQ(getInstType(high, core.set), matching.front()->type);
      // All three positions are compared, also those the type does not use, so stray high bits
      // cannot leak into an operand.
      for (int index = 0; index < 3; ++index)
        ASSERT_EQ(getOperand(high, core.set, index), getOperand(w, core.set, index));
    }
    // Indexed by the numeric value of the InstSet, so the order has to follow that enum: Core14 at
    // 1, Core16 at 2, Core12 at 3 and Core16E at 4. Slot 0 belongs to no core and just fills the
    // place.
    const uint32_t expected[] = {0, 16013, 63496, 4041, 64089};
    EXPECT_EQ(valid, expected[core.set]) << core.name;
  }
}

// Each core has its own set of functions beside the ones that take an InstSet. Both must give the
// same answers, so that a caller may use either.
TEST(Instruction, PerCoreVariantsAgreeWithTheDispatchers) {
  using Decode = InstType (*)(uint16_t);
  using Valid = bool (*)(uint16_t);
  using Operand = uint16_t (*)(uint16_t);
  // One row of function pointers per core. A function put under the wrong set would show as a
  // mismatch in the loop below.
  const struct {
    InstSet set;
    Decode decode;
    Valid valid;
    Operand one, two, three;
  } variants[] = {
      {Core14, getInstType_Core14, isOpcodeValid_Core14, getOperandOne_Core14, getOperandTwo_Core14,
       getOperandThree_Core14},
      {Core16, getInstType_Core16, isOpcodeValid_Core16, getOperandOne_Core16, getOperandTwo_Core16,
       getOperandThree_Core16},
      {Core12, getInstType_Core12, isOpcodeValid_Core12, getOperandOne_Core12, getOperandTwo_Core12,
       getOperandThree_Core12},
      {Core16E, getInstType_Core16E, isOpcodeValid_Core16E, getOperandOne_Core16E, getOperandTwo_Core16E,
       getOperandThree_Core16E},
  };
  for (const auto& v : variants) {
    // Samples every seventh word, 9363 in all, from 0 to 65534. Because 7 is odd, the samples do
    // not settle on a fixed pattern of low bits. The range is the full 16 bits for the narrower
    // cores too, so words with bits above their width are covered.
    for (uint32_t word = 0; word < 0x10000; word += 7) {
      const uint16_t w = static_cast<uint16_t>(word);
      ASSERT_EQ(v.valid(w), isOpcodeValid(w, v.set));
      // Type and operands are compared for instructions alone.
      if (!v.valid(w))
        continue;
      ASSERT_EQ(v.decode(w), getInstType(w, v.set));
      ASSERT_EQ(v.one(w), getOperandOne(w, v.set));
      ASSERT_EQ(v.two(w), getOperandTwo(w, v.set));
      ASSERT_EQ(v.three(w), getOperandThree(w, v.set));
    }
  }
}

// One word with its expected decoding. The operands are the raw field values from the word, and
// those the instruction lacks are expected as 0.
struct Decoded {
  InstSet set;
  uint16_t word;
  const char* mnemonic;  // nullptr: no instruction
  uint16_t one, two, three;
};

TEST(Instruction, DecodesWordsWithTheirOperands) {
  // The cases sit at the edges of patterns and fields. BCF of Core12 at 0x4A4 has 0xA4 below its
  // opcode: the low five bits give 4, the next three give 5. BCF of Core16E at 0x9F55 gives 0x55
  // from the low byte, 7 from bits 9 to 11 and 1 from bit 8. On Core16, MOVFP and MOVPF split the
  // word alike but number the two fields the other way round. 0xC064 and 0xF000 carry bits above
  // the width of their core.
  const Decoded cases[] = {
      {Core14, 0x0000, "NOP", 0, 0, 0},
      {Core14, 0x0020, "NOP", 0, 0, 0},
      {Core14, 0x0040, "NOP", 0, 0, 0},
      {Core14, 0x0060, "NOP", 0, 0, 0},
      {Core14, 0x0061, "TRIS", 1, 0, 0},
      {Core14, 0x0062, "OPTION", 0, 0, 0},
      {Core14, 0x0063, "SLEEP", 0, 0, 0},
      {Core14, 0x0064, "CLRWDT", 0, 0, 0},
      {Core14, 0x0065, "TRIS", 5, 0, 0},
      {Core14, 0x0068, nullptr, 0, 0, 0},
      {Core14, 0xC064, "CLRWDT", 0, 0, 0},
      {Core14, 0x3E00, "ADDLW", 0, 0, 0},
      {Core14, 0x3FFF, "ADDLW", 0xFF, 0, 0},
      {Core14, 0x2FFF, "GOTO", 0x7FF, 0, 0},
      {Core14, 0x1FFF, "BTFSS", 0x7F, 7, 0},
      {Core14, 0x0782, "ADDWF", 2, 1, 0},
      {Core14, 0x3B00, nullptr, 0, 0, 0},
      {Core12, 0x000, "NOP", 0, 0, 0},
      {Core12, 0x001, "TRIS", 1, 0, 0},
      {Core12, 0x002, "OPTION", 0, 0, 0},
      {Core12, 0x003, "SLEEP", 0, 0, 0},
      {Core12, 0x004, "CLRWDT", 0, 0, 0},
      {Core12, 0x005, "TRIS", 5, 0, 0},
      {Core12, 0x008, nullptr, 0, 0, 0},
      {Core12, 0x041, nullptr, 0, 0, 0},
      {Core12, 0x040, "CLRW", 0, 0, 0},
      {Core12, 0xF000, "NOP", 0, 0, 0},
      {Core12, 0xBFF, "GOTO", 0x1FF, 0, 0},
      {Core12, 0x4A4, "BCF", 4, 5, 0},
      {Core16, 0x0000, "NOP", 0, 0, 0},
      {Core16, 0x0001, "STOP", 0, 0, 0},
      {Core16, 0x0002, "RETURN", 0, 0, 0},
      {Core16, 0x0003, "SLEEP", 0, 0, 0},
      {Core16, 0x0004, "CLRWDT", 0, 0, 0},
      {Core16, 0x0005, "RETFIE", 0, 0, 0},
      {Core16, 0x0008, "LOG", 0, 0, 0},
      {Core16, 0x000E, "PAUSE", 0, 0, 0},
      {Core16, 0x0006, nullptr, 0, 0, 0},
      {Core16, 0x00FF, nullptr, 0, 0, 0},
      {Core16, 0xFFFF, "CALL", 0x1FFF, 0, 0},
      {Core16, 0xBB5A, "MOVLR", 5, 0, 0},
      {Core16, 0xB8F3, "MOVLB", 3, 0, 0},
      {Core16, 0xABCD, "TABLRD", 1, 1, 0xCD},
      {Core16, 0x7FFF, "MOVFP", 0xFF, 0x1F, 0},
      {Core16, 0x5FFF, "MOVPF", 0x1F, 0xFF, 0},
      {Core16E, 0xED34, "CALL", 0x34, 1, 0},
      {Core16E, 0xEE25, "LFSR", 2, 5, 0},
      {Core16E, 0xEE40, nullptr, 0, 0, 0},
      {Core16E, 0x0013, "RETURN", 1, 0, 0},
      {Core16E, 0x00FF, "RESET", 0, 0, 0},
      {Core16E, 0x0002, nullptr, 0, 0, 0},
      {Core16E, 0x01A5, "MOVLB", 0xA5, 0, 0},
      {Core16E, 0xC123, "MOVFF", 0x123, 0, 0},
      {Core16E, 0x9F55, "BCF", 0x55, 7, 1},
      {Core16E, 0xF000, "WORD2", 0, 0, 0},
      {Core16E, 0xF123, "WORD2", 0x123, 0, 0},
      {Core16E, 0xFFFF, "WORD2", 0xFFF, 0, 0},
      {Core16E, 0xD7FF, "BRA", 0x7FF, 0, 0},
      {Core16E, 0xE180, "BNZ", 0x80, 0, 0},
  };
  for (const Decoded& c : cases) {
    const std::string where = std::to_string(c.set) + " " + std::to_string(c.word);
    // The test stops here on a mismatch, since the type and operands of a word wrongly taken as
    // valid would say nothing useful.
    ASSERT_EQ(isOpcodeValid(c.word, c.set), c.mnemonic != nullptr) << where;
    if (c.mnemonic == nullptr)
      continue;
    EXPECT_STREQ(getInstName(getInstType(c.word, c.set)), c.mnemonic) << where;
    EXPECT_EQ(getOperandOne(c.word, c.set), c.one) << where;
    EXPECT_EQ(getOperandTwo(c.word, c.set), c.two) << where;
    EXPECT_EQ(getOperandThree(c.word, c.set), c.three) << where;
  }
}

TEST(Instruction, NamesFollowTheOneNumbering) {
  // Position in the list is the type number less one, so a name added in the middle shifts every
  // type after it. Up to 96 the names run alphabetically; BANKSEL and PAGESEL follow as 97 and 98.
  const char* const names[] = {
      "ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BC", "BCF", "BN", "BNC", "BNN", "BNOV", "BNZ", "BOV",
      "BRA", "BSF", "BTFSC", "BTFSS", "BTG", "BZ", "CALL", "CLRF", "CLRW", "CLRWDT", "COMF", "CPFSEQ",
      "CPFSGT", "CPFSLT", "DAW", "DCFSNZ", "DECF", "DECFSZ", "GOTO", "HALT", "INCF", "INCFSZ", "INFSNZ",
      "IORLW", "IORWF", "LCALL", "LFSR", "LOG", "MOVF", "MOVFF", "MOVFP", "MOVLB", "MOVLR", "MOVLW",
      "MOVPF", "MOVWF", "MULLW", "MULWF", "NEGF", "NEGW", "NOP", "OPTION", "PAUSE", "POP", "PUSH",
      "RCALL", "RESET", "RETFIE", "RETLW", "RETURN", "RLCF", "RLF", "RLNCF", "RRCF", "RRF", "RRNCF",
      "SETF", "SLEEP", "STOP", "SUBFWB", "SUBLW", "SUBWF", "SUBWFB", "SWAPF", "TABLRD", "TABLWT", "TBLRD",
      "TBLRDPOSTDEC", "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC", "TBLWTPOSTINC",
      "TBLWTPREINC", "TLRD", "TLWT", "TRAP", "TRET", "TRIS", "TSTFSZ", "WORD2", "XORLW", "XORWF",
      "BANKSEL", "PAGESEL",
  };
  // Must hold before the loop, which reads names[t - 1] for t up to 98.
  ASSERT_EQ(sizeof names / sizeof names[0], 98u);
  for (int t = 1; t <= 98; ++t)
    EXPECT_STREQ(getInstName(static_cast<InstType>(t)), names[t - 1]) << t;
  // Three fixed points tie the numbering to the enum and to literal numbers, apart from the list
  // above.
  EXPECT_STREQ(getInstName(InstType::NOP), "NOP");
  EXPECT_STREQ(getInstName(static_cast<InstType>(81)), "TBLRDPOSTDEC");
  EXPECT_STREQ(getInstName(static_cast<InstType>(97)), "BANKSEL");
}

// The types of each core: exactly the rows of its table, in type order.
TEST(Instruction, EachCoreHasItsTypes) {
  const struct {
    InstSet set;
    std::vector<std::string> names;
  } cases[] = {
      {Core14, {"ADDLW", "ADDWF", "ANDLW", "ANDWF", "BCF", "BSF", "BTFSC", "BTFSS", "CALL", "CLRF", "CLRW",
                "CLRWDT", "COMF", "DECF", "DECFSZ", "GOTO", "INCF", "INCFSZ", "IORLW", "IORWF", "MOVF",
                "MOVLW", "MOVWF", "NOP", "OPTION", "RETFIE", "RETLW", "RETURN", "RLF", "RRF", "SLEEP",
                "SUBLW", "SUBWF", "SWAPF", "TRIS", "XORLW", "XORWF"}},
      {Core16, {"ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BCF", "BSF", "BTFSC", "BTFSS", "BTG", "CALL",
                "CLRF", "CLRWDT", "COMF", "CPFSEQ", "CPFSGT", "CPFSLT", "DAW", "DCFSNZ", "DECF", "DECFSZ",
                "GOTO", "INCF", "INCFSZ", "INFSNZ", "IORLW", "IORWF", "LCALL", "LOG", "MOVFP", "MOVLB",
                "MOVLR", "MOVLW", "MOVPF", "MOVWF", "MULLW", "MULWF", "NEGW", "NOP", "PAUSE", "RETFIE",
                "RETLW", "RETURN", "RLCF", "RLNCF", "RRCF", "RRNCF", "SETF", "SLEEP", "STOP", "SUBLW",
                "SUBWF", "SUBWFB", "SWAPF", "TABLRD", "TABLWT", "TLRD", "TLWT", "TSTFSZ", "XORLW", "XORWF"}},
      {Core12, {"ADDWF", "ANDLW", "ANDWF", "BCF", "BSF", "BTFSC", "BTFSS", "CALL", "CLRF", "CLRW", "CLRWDT",
                "COMF", "DECF", "DECFSZ", "GOTO", "INCF", "INCFSZ", "IORLW", "IORWF", "MOVF", "MOVLW",
                "MOVWF", "NOP", "OPTION", "RETLW", "RLF", "RRF", "SLEEP", "SUBWF", "SWAPF", "TRIS", "XORLW",
                "XORWF"}},
      {Core16E, {"ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BC", "BCF", "BN", "BNC", "BNN", "BNOV",
                 "BNZ", "BOV", "BRA", "BSF", "BTFSC", "BTFSS", "BTG", "BZ", "CALL", "CLRF", "CLRWDT", "COMF",
                 "CPFSEQ", "CPFSGT", "CPFSLT", "DAW", "DCFSNZ", "DECF", "DECFSZ", "GOTO", "HALT", "INCF",
                 "INCFSZ", "INFSNZ", "IORLW", "IORWF", "LFSR", "LOG", "MOVF", "MOVFF", "MOVLB", "MOVLW",
                 "MOVWF", "MULLW", "MULWF", "NEGF", "NOP", "PAUSE", "POP", "PUSH", "RCALL", "RESET",
                 "RETFIE", "RETLW", "RETURN", "RLCF", "RLNCF", "RRCF", "RRNCF", "SETF", "SLEEP", "STOP",
                 "SUBFWB", "SUBLW", "SUBWF", "SUBWFB", "SWAPF", "TBLRD", "TBLRDPOSTDEC", "TBLRDPOSTINC",
                 "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC", "TBLWTPOSTINC", "TBLWTPREINC", "TRAP", "TRET",
                 "TSTFSZ", "WORD2", "XORLW", "XORWF"}},
  };
  // The names are read from the table in row order and compared as a whole, so a missing, extra,
  // repeated or misplaced row fails. The order matters to the decoder, which lets the first
  // matching row win.
  for (const auto& c : cases) {
    const InstructionTable& table = instructionTable(c.set);
    std::vector<std::string> names;
    for (size_t r = 0; r < table.count; ++r)
      names.push_back(getInstName(table.rows[r].type));
    EXPECT_EQ(names, c.names) << c.set;
    // Asks for every type, not just the listed ones, so findRowOfType must also return null for
    // types the core lacks. BANKSEL and PAGESEL are in none of the lists and so must have no row
    // anywhere.
    for (int t = 1; t <= 98; ++t) {
      const InstType type = static_cast<InstType>(t);
      const bool listed = findRowOfType(table, type) != nullptr;
      EXPECT_EQ(listed, std::find(c.names.begin(), c.names.end(), getInstName(type)) != c.names.end());
    }
  }
}

// Relocation codes as COFF records carry them.
constexpr int none = -1, CALL = 1, GOTO = 2, F = 10, MOVLB = 13, CALL2 = 14, FF1 = 15, FF2 = 16, LFSR1 = 17,
              LFSR2 = 18, BRA = 19, CONDBRA = 20;

// Expected properties of one type on one core. The has fields and word2 are 1 for yes and 0 for
// no; the reloct fields hold one of the codes above, or none, which is -1.
struct Attributes {
  const char* mnemonic;
  int hasOne, hasTwo, hasThree, word2;
  int reloct1, reloct2, reloct3, word2Reloct, word2Arg;
};

void expectAttributes(InstSet set, const Attributes& a) {
  // The mnemonic is turned into a type by searching all 98 names. Since the start value stays when
  // nothing matches, the spelling in a case must equal getInstName exactly, upper case included.
  InstType type = InstType::NOP;
  for (int t = 1; t <= 98; ++t)
    if (std::string(getInstName(static_cast<InstType>(t))) == a.mnemonic)
      type = static_cast<InstType>(t);
  const std::string where = std::to_string(set) + " " + a.mnemonic;
  EXPECT_EQ(hasOperandOne(type, set), a.hasOne == 1) << where;
  EXPECT_EQ(hasOperandTwo(type, set), a.hasTwo == 1) << where;
  EXPECT_EQ(hasOperandThree(type, set), a.hasThree == 1) << where;
  // The index counts from zero, so 1 asks about operand two, and 0 below asks for the relocation
  // of operand one.
  EXPECT_EQ(hasOperand(type, set, 1), a.hasTwo == 1) << where;
  EXPECT_EQ(hasWord2(type, set), a.word2 == 1) << where;
  EXPECT_EQ(getOperandOneReloct(type, set), a.reloct1) << where;
  EXPECT_EQ(getOperandTwoReloct(type, set), a.reloct2) << where;
  EXPECT_EQ(getOperandThreeReloct(type, set), a.reloct3) << where;
  EXPECT_EQ(getOperandReloct(type, set, 0), a.reloct1) << where;
  EXPECT_EQ(getWord2Reloct(type, set), a.word2Reloct) << where;
  EXPECT_EQ(getWord2Arg(type, set), a.word2Arg) << where;
}

TEST(Instruction, Core16EAttributes) {
  // CALL and GOTO have different codes for the first word but share CALL2 for the second. LFSR
  // relocates operand two, not operand one, in its first word. RCALL uses the code of BRA. For
  // RCALL, TRAP and TRET the last value is 0, unlike the -1 of the other types without a second
  // word.
  const Attributes cases[] = {
      {"CALL", 1, 1, 0, 1, CALL, none, none, CALL2, 1},
      {"GOTO", 1, 0, 0, 1, GOTO, none, none, CALL2, 1},
      {"LFSR", 1, 1, 0, 1, none, LFSR1, none, LFSR2, 2},
      {"MOVFF", 1, 1, 0, 1, FF1, none, none, FF2, 2},
      {"MOVLB", 1, 0, 0, 0, MOVLB, none, none, none, -1},
      {"BRA", 1, 0, 0, 0, BRA, none, none, none, -1},
      {"RCALL", 1, 0, 0, 0, BRA, none, none, none, 0},
      {"TRAP", 0, 0, 0, 0, none, none, none, none, 0},
      {"TRET", 0, 0, 0, 0, none, none, none, none, 0},
      {"BZ", 1, 0, 0, 0, CONDBRA, none, none, none, -1},
      {"BNOV", 1, 0, 0, 0, CONDBRA, none, none, none, -1},
      {"RETURN", 1, 0, 0, 0, none, none, none, none, -1},
      {"RETFIE", 1, 0, 0, 0, none, none, none, none, -1},
      {"WORD2", 1, 0, 0, 0, none, none, none, none, -1},
      {"ADDLW", 1, 0, 0, 0, F, none, none, none, -1},
      {"ADDWF", 1, 1, 1, 0, F, none, none, none, -1},
      {"BCF", 1, 1, 1, 0, F, none, none, none, -1},
      {"CLRF", 1, 1, 0, 0, F, none, none, none, -1},
      {"NOP", 0, 0, 0, 0, none, none, none, none, -1},
      {"DAW", 0, 0, 0, 0, none, none, none, none, -1},
  };
  for (const Attributes& a : cases)
    expectAttributes(Core16E, a);
}

TEST(Instruction, OtherCoresAttributes) {
  // ADDLW is the one type outside Core16E with a relocation. The same mnemonic on Core14 expects
  // none, so the answer depends on the core and not on the type alone.
  expectAttributes(Core16, {"ADDLW", 1, 0, 0, 0, F, none, none, none, -1});
  expectAttributes(Core16, {"CALL", 1, 0, 0, 0, none, none, none, none, -1});
  expectAttributes(Core16, {"TABLRD", 1, 1, 1, 0, none, none, none, none, -1});
  expectAttributes(Core16, {"MOVLW", 1, 0, 0, 0, none, none, none, none, -1});
  expectAttributes(Core14, {"ADDLW", 1, 0, 0, 0, none, none, none, none, -1});
  expectAttributes(Core14, {"BSF", 1, 1, 0, 0, none, none, none, none, -1});
  expectAttributes(Core12, {"GOTO", 1, 0, 0, 0, none, none, none, none, -1});
  expectAttributes(Core12, {"TRIS", 1, 0, 0, 0, none, none, none, none, -1});
  // Only Core16E has second words and relocations beyond ADDLW of Core16.
  for (InstSet set : {Core14, Core16, Core12}) {
    const InstructionTable& table = instructionTable(set);
    // Goes through the rows of the table, so a type added to one of these cores is checked without
    // a new case here.
    for (size_t r = 0; r < table.count; ++r) {
      const InstType type = table.rows[r].type;
      EXPECT_FALSE(hasWord2(type, set));
      EXPECT_EQ(getWord2Reloct(type, set), -1);
      EXPECT_EQ(getWord2Arg(type, set), -1);
      EXPECT_EQ(getOperandTwoReloct(type, set), -1);
      EXPECT_EQ(getOperandThreeReloct(type, set), -1);
      if (!(set == Core16 && type == InstType::ADDLW)) {
        EXPECT_EQ(getOperandOneReloct(type, set), -1) << getInstName(type);
      }
    }
  }
  // The functions bound to a core take no InstSet. CALL has a second word on Core16E but not on
  // Core16, which shows that each reads its own core's data.
  EXPECT_EQ(hasWord2_Core16(InstType::CALL), false);
  EXPECT_EQ(hasWord2_Core16E(InstType::CALL), true);
  EXPECT_EQ(getWord2Reloct_Core16E(InstType::GOTO), CALL2);
  EXPECT_EQ(getOperandOneReloct_Core16(InstType::ADDLW), F);
  EXPECT_EQ(getOperandOneReloct_Core14(InstType::ADDLW), none);
  EXPECT_EQ(getWord2Arg_Core16E(InstType::MOVFF), 2);
}

// Every Core16E type with operand one relocates it as a register, but for the
// branches, calls and bank selects that have their own relocation and the
// operands that no relocation touches.
TEST(Instruction, Core16EOperandOneRelocatesAsRegisterByDefault) {
  // These must give something other than F. The exact codes for CALL, GOTO, MOVLB, MOVFF, BRA,
  // RCALL, BZ and BNOV are pinned in Core16EAttributes.
  const std::set<std::string> ownRelocation = {"CALL", "GOTO", "MOVLB", "MOVFF", "BRA", "RCALL", "BC",
                                               "BN",   "BNC",  "BNN",   "BNOV",  "BNZ", "BOV",   "BZ"};
  const InstructionTable& table = instructionTable(Core16E);
  for (size_t r = 0; r < table.count; ++r) {
    const InstType type = table.rows[r].type;
    // Held as a string so that the comparisons below go by text and not by pointer.
    const std::string name = getInstName(type);
    const int reloct = getOperandOneReloct_Core16E(type);
    // This case comes first: types without operand one, and the four named ones that have it but
    // are not relocated there, expect none. What is left is either in the set above or must give
    // F, so a new Core16E type with an operand has to be F or be named here.
    if (!hasOperandOne_Core16E(type) || name == "LFSR" || name == "RETFIE" || name == "RETURN" || name == "WORD2")
      EXPECT_EQ(reloct, none) << name;
    else if (ownRelocation.count(name) != 0)
      EXPECT_NE(reloct, F) << name;
    else
      EXPECT_EQ(reloct, F) << name;
  }
}

}  // namespace
