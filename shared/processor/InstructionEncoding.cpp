/*
 * Builds and changes instruction words with the same table rows that decode them. Setting a type
 * needs only the row of that type, while setting an operand first decodes the word to learn where
 * the field lies. The opcode therefore has to be in place before an operand is written.
 */
#include "InstructionEncoding.h"

#include "InstructionTable.h"
#include "Invariant.h"

namespace {

// A zero word decodes as NOP in all four sets and NOP has no operands, so a value written before
// the type is set would be lost without an error. A value too large is cut, not refused: 0x1FF
// written to an 8-bit field stores 0xFF.
void setOperand(uint16_t* word, uint32_t value, InstSet set, int index) {
  INVARIANT(word != nullptr);
  const InstructionRow& row = rowOfWord(instructionTable(set), *word);
  *word = row.operand[index].write(*word, value);
}

}  // namespace

void setInstType(uint16_t* word, InstType type, InstSet set) {
  INVARIANT(word != nullptr);
  // For Core14, a zero word set to MOVLW becomes 0x3000 and operand 0x12 makes it 0x3012. Setting
  // ADDLW then clears the bits under 0x3E00 and gives 0x3E12, the operand kept.
  const InstructionRow& row = rowOfType(instructionTable(set), type);
  *word = static_cast<uint16_t>((*word & ~row.mask) | row.value);
}
void setInstType_Core14(uint16_t* word, InstType type) { setInstType(word, type, Core14); }
void setInstType_Core16(uint16_t* word, InstType type) { setInstType(word, type, Core16); }
void setInstType_Core12(uint16_t* word, InstType type) { setInstType(word, type, Core12); }
void setInstType_Core16E(uint16_t* word, InstType type) { setInstType(word, type, Core16E); }

void setOperandOne(uint16_t* word, uint32_t value, InstSet set) { setOperand(word, value, set, 0); }
void setOperandOne_Core14(uint16_t* word, uint32_t value) { setOperandOne(word, value, Core14); }
void setOperandOne_Core16(uint16_t* word, uint32_t value) { setOperandOne(word, value, Core16); }
void setOperandOne_Core12(uint16_t* word, uint32_t value) { setOperandOne(word, value, Core12); }
void setOperandOne_Core16E(uint16_t* word, uint32_t value) { setOperandOne(word, value, Core16E); }

void setOperandTwo(uint16_t* word, uint32_t value, InstSet set) { setOperand(word, value, set, 1); }
void setOperandTwo_Core14(uint16_t* word, uint32_t value) { setOperandTwo(word, value, Core14); }
void setOperandTwo_Core16(uint16_t* word, uint32_t value) { setOperandTwo(word, value, Core16); }
void setOperandTwo_Core12(uint16_t* word, uint32_t value) { setOperandTwo(word, value, Core12); }
void setOperandTwo_Core16E(uint16_t* word, uint32_t value) { setOperandTwo(word, value, Core16E); }

void setOperandThree(uint16_t* word, uint32_t value, InstSet set) { setOperand(word, value, set, 2); }
void setOperandThree_Core14(uint16_t* word, uint32_t value) { setOperandThree(word, value, Core14); }
void setOperandThree_Core16(uint16_t* word, uint32_t value) { setOperandThree(word, value, Core16); }
void setOperandThree_Core12(uint16_t* word, uint32_t value) { setOperandThree(word, value, Core12); }
void setOperandThree_Core16E(uint16_t* word, uint32_t value) { setOperandThree(word, value, Core16E); }
