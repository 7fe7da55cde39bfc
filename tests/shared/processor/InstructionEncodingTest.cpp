/*
 * Checks how instruction words are built in place: setInstType writes the opcode bits and three
 * operand setters each fill one field. The setters get only the word, a value and the set, so the
 * field they write depends on the type the word decodes to at that moment, and the type has to be
 * set first. Tables of steps pin the word after each call, the per-core functions are compared
 * with the dispatchers or with fixed words, and two sweeps over the rows of each instruction table
 * check round trips and untouched bits.
 */
#include "InstructionEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstructionTable.h"

namespace {

// One step of building a word: set the type, or write operand 1, 2 or 3.
struct Step {
  int operand;  // 0: setInstType
  uint32_t value;
  // Read only when operand is 0; the operand helpers below fill it with NOP merely to complete the
  // struct.
  InstType type;
};
Step type(InstType t) { return {0, 0, t}; }
Step one(uint32_t v) { return {1, v, InstType::NOP}; }
Step two(uint32_t v) { return {2, v, InstType::NOP}; }
Step three(uint32_t v) { return {3, v, InstType::NOP}; }

// A start word and the calls made on it in turn; steps and words run in parallel and must have the
// same length.
struct Encoding {
  InstSet set;
  uint16_t start;
  std::vector<Step> steps;
  std::vector<uint16_t> words;  // the word after each step
};

// Turns a step into the matching dispatcher call. An operand number outside 0 to 3 would leave the
// word as it is.
void apply(uint16_t* word, const Step& step, InstSet set) {
  switch (step.operand) {
  case 0:
    setInstType(word, step.type, set);
    break;
  case 1:
    setOperandOne(word, step.value, set);
    break;
  case 2:
    setOperandTwo(word, step.value, set);
    break;
  case 3:
    setOperandThree(word, step.value, set);
    break;
  }
}

TEST(InstructionEncoding, BuildsWordsStepByStep) {
  // First row traced: BSF gives 0x1400; 0x83 is cut to seven bits, 3, giving 0x1403; 5 shifted
  // left by 7 is 0x280, giving 0x1683. Writing an operand the instruction lacks changes nothing,
  // as 0x3000 shows. The TRIS rows show the decoding at work: on Core14 a fresh 0x0060 reads as
  // NOP and ignores its operand, while 0x0065 accepts one. On Core12, 0x001 becomes 0x004, which
  // then takes no further operand.
  const Encoding cases[] = {
      {Core14, 0, {type(InstType::BSF), one(0x83), two(5)}, {0x1400, 0x1403, 0x1683}},
      {Core12, 0, {type(InstType::BCF), one(4), two(5)}, {0x400, 0x404, 0x4A4}},
      {Core16, 0, {type(InstType::MOVLR), one(3)}, {0xBA00, 0xBA30}},
      {Core16, 0, {type(InstType::MOVLB), one(3)}, {0xB800, 0xB803}},
      {Core16, 0, {type(InstType::MOVLW), one(0x1234)}, {0xB000, 0xB034}},
      {Core14, 0, {type(InstType::RETLW), one(0xFF80)}, {0x3400, 0x3480}},
      {Core16, 0, {type(InstType::RETLW), one(0xFF80)}, {0xB600, 0xB680}},
      {Core12, 0, {type(InstType::RETLW), one(0xFF80)}, {0x800, 0x880}},
      {Core16E, 0, {type(InstType::RETLW), one(0xFF80)}, {0x0C00, 0x0C80}},
      {Core12, 0, {type(InstType::GOTO), one(0xFFFF)}, {0xA00, 0xBFF}},
      {Core14, 0, {type(InstType::GOTO), one(0xFFFF)}, {0x2800, 0x2FFF}},
      {Core16, 0, {type(InstType::GOTO), one(0xFFFF)}, {0xC000, 0xDFFF}},
      {Core14, 0xFFFF, {type(InstType::MOVWF)}, {0xC0FF}},
      {Core14, 0xFFFF, {type(InstType::NOP)}, {0xC060}},
      {Core14, 0x3000, {two(7), three(7)}, {0x3000, 0x3000}},
      {Core16E, 0xC123, {two(0xFFF)}, {0xC123}},
      {Core16E, 0, {type(InstType::BSF), three(1)}, {0x8000, 0x8100}},
      {Core16E, 0, {type(InstType::CALL), one(0x1234), two(1)}, {0xEC00, 0xEC34, 0xED34}},
      {Core16E, 0, {type(InstType::LFSR), one(2), two(0xABC)}, {0xEE00, 0xEE20, 0xEE2C}},
      {Core16, 0, {type(InstType::TABLRD), one(1), two(0), three(0x1FF)}, {0xA800, 0xAA00, 0xAA00, 0xAAFF}},
      {Core12, 0, {type(InstType::TRIS), one(6)}, {0x000, 0x000}},
      {Core14, 0, {type(InstType::TRIS), one(6)}, {0x0060, 0x0060}},
      {Core14, 0x0065, {one(2)}, {0x0062}},
      {Core12, 0x001, {one(4), one(7)}, {0x004, 0x004}},
  };
  for (const Encoding& c : cases) {
    // A row with fewer words than steps would be read past its end below, so this stops the test.
    ASSERT_EQ(c.steps.size(), c.words.size());
    uint16_t word = c.start;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      // The word carries over from step to step, so one wrong step can make the later ones of its
      // row fail too.
      apply(&word, c.steps[s], c.set);
      EXPECT_EQ(word, c.words[s]) << "set " << c.set << " from " << c.start << " step " << s;
    }
  }
}

TEST(InstructionEncoding, PerCoreVariantsAgreeWithTheDispatchers) {
  uint16_t a = 0, b = 0;
  setInstType_Core14(&a, InstType::BSF);
  setOperandOne_Core14(&a, 0x83);
  setOperandTwo_Core14(&a, 5);
  // Made on a alone: BSF has no third operand on Core14, so the call must change nothing for a and
  // b to agree.
  setOperandThree_Core14(&a, 5);
  setInstType(&b, InstType::BSF, Core14);
  setOperandOne(&b, 0x83, Core14);
  setOperandTwo(&b, 5, Core14);
  EXPECT_EQ(a, b);
  a = 0;
  setInstType_Core12(&a, InstType::BCF);
  setOperandOne_Core12(&a, 4);
  setOperandTwo_Core12(&a, 5);
  setOperandThree_Core12(&a, 5);
  EXPECT_EQ(a, 0x4A4);
  a = 0;
  setInstType_Core16(&a, InstType::TABLRD);
  setOperandOne_Core16(&a, 1);
  setOperandTwo_Core16(&a, 1);
  setOperandThree_Core16(&a, 0x1FF);
  // TABLRD is 0xA800; the two one-bit operands add 0x200 and 0x100, and 0x1FF is cut to 0xFF.
  EXPECT_EQ(a, 0xABFF);
  a = 0;
  setInstType_Core16E(&a, InstType::BCF);
  setOperandOne_Core16E(&a, 0x55);
  setOperandTwo_Core16E(&a, 7);
  setOperandThree_Core16E(&a, 1);
  // BCF is 0x9000; 7 shifted left by 9 adds 0xE00, the third operand adds 0x100 and the first
  // 0x55.
  EXPECT_EQ(a, 0x9F55);
}

// TRIS built from a zero word is the word of NOP; every other type of every
// core decodes as itself, and each operand written reads back cut to its field
// without touching the type or the other operands.
TEST(InstructionEncoding, EveryTypeFromZeroRoundTrips) {
  // The order matters, since each value is written over the one before: all ones after zero fills
  // the field, and the values that follow succeed only if the old bits are cleared first.
  const uint32_t values[] = {0, 0xFFFFFFFF, 0x12345678, 0xA5A5, 1, 3};
  for (InstSet set : {Core14, Core16, Core12, Core16E}) {
    const InstructionTable& table = instructionTable(set);
    for (size_t r = 0; r < table.count; ++r) {
      const InstructionRow& row = table.rows[r];
      const std::string where = std::to_string(set) + " " + getInstName(row.type);
      uint16_t word = 0;
      setInstType(&word, row.type, set);
      // From a zero word nothing but the opcode bits can be set, so the result is exactly the
      // row's value.
      EXPECT_EQ(word, row.value) << where;
      ASSERT_TRUE(isOpcodeValid(word, set)) << where;
      if (row.type == InstType::TRIS) {
        EXPECT_EQ(getInstType(word, set), InstType::NOP) << where;
        // The setters would treat this word as a NOP, so there are no operand fields to test.
        continue;
      }
      ASSERT_EQ(getInstType(word, set), row.type) << where;
      for (int index = 0; index < 3; ++index) {
        // A width of 0 gives the mask 0, so an operand the instruction lacks must read back as 0.
        // With a width of 3 the mask is 7, and 0xA5A5 reads back as 5.
        const uint32_t fieldMask = (1u << row.operand[index].width) - 1;
        for (uint32_t value : values) {
          uint16_t before[3];
          for (int other = 0; other < 3; ++other)
            before[other] = getOperand(word, set, other);
          // Kept so that the exclusive or below yields just the bits this one write changed.
          const uint16_t original = word;
          if (index == 0)
            setOperandOne(&word, value, set);
          else if (index == 1)
            setOperandTwo(&word, value, set);
          else
            setOperandThree(&word, value, set);
          // Had the type changed, the row's fields would no longer describe the word and the
          // checks after this would mean nothing.
          ASSERT_EQ(getInstType(word, set), row.type) << where;
          EXPECT_EQ(getOperand(word, set, index), value & fieldMask) << where << " operand " << index;
          for (int other = 0; other < 3; ++other)
            if (other != index) {
              EXPECT_EQ(getOperand(word, set, other), before[other]) << where;
            }
          // Only the field's bits change.
          EXPECT_EQ((original ^ word) & ~row.operand[index].mask(), 0) << where;
        }
      }
    }
  }
}

// setInstType keeps every bit outside the opcode mask, high bits included.
TEST(InstructionEncoding, SetInstTypeKeepsBitsOutsideTheMask) {
  // 0x5A5A and 0xA5A5 are complements, so each bit outside a mask is seen both set and clear. On
  // Core14, MOVWF written over 0xFFFF gives 0xC0FF: the top two bits and the seven operand bits
  // stay.
  for (InstSet set : {Core14, Core16, Core12, Core16E}) {
    const InstructionTable& table = instructionTable(set);
    for (size_t r = 0; r < table.count; ++r) {
      for (uint16_t start : {uint16_t(0xFFFF), uint16_t(0x5A5A), uint16_t(0xA5A5)}) {
        uint16_t word = start;
        setInstType(&word, table.rows[r].type, set);
        EXPECT_EQ(word & table.rows[r].mask, table.rows[r].value);
        EXPECT_EQ(word & ~table.rows[r].mask, start & ~table.rows[r].mask);
      }
    }
  }
}

}  // namespace
