/*
 * Turns one instruction word, together with the word after it, into a line of text. Each per-core
 * entry point hands its static buffers to one shared routine, which finds the table row of the
 * first word, writes the mnemonic and lets the row's disassembly kind decide how the operands are
 * put together. The second word takes part where the row announces one and the word decodes as
 * WORD2. The word count follows that decision, so a caller stepping through code must advance by
 * it.
 */
#include "Disassembler.h"

#include <cstdio>
#include <cstring>

#include "InstructionTable.h"
#include "Invariant.h"

namespace {

constexpr size_t bufferSize = 80;

// A line built in a core's two buffers: the whole line in buf, each operand
// formatted in tmp first.
class Line {
public:
  Line(char* buf, char* tmp, const char* mnemonic) : cBuf(buf), cTmp(tmp) {
    std::snprintf(cBuf, bufferSize, "%-10s", mnemonic);
  }
  void operand(uint32_t value) {
    // The cast matches %lx, which takes an unsigned long, a type wider than uint32_t on some
    // platforms.
    std::snprintf(cTmp, bufferSize, cOperands == 0 ? "0x%lx" : ",0x%lx", static_cast<unsigned long>(value));
    append();
  }
  // Stands in for what a missing second word would have carried.
  void unknown() {
    std::snprintf(cTmp, bufferSize, "%s", cOperands == 0 ? "???" : ",???");
    append();
  }

private:
  void append() {
    // strncat writes its terminator beyond the count, hence the 1 held back: with 15 characters in
    // the buffer, at most 64 more go in and a longer operand is cut.
    std::strncat(cBuf, cTmp, bufferSize - 1 - std::strlen(cBuf));
    ++cOperands;
  }
  char* cBuf;
  char* cTmp;
  int cOperands = 0;
};

// Flipping the sign bit and subtracting it wraps modulo 2^32 to the signed value: 0xFE at width 8
// gives 0x7E - 0x80 = 0xFFFFFFFE, that is -2, while 0x05 stays 5. The field must have no bits
// above the width.
uint32_t signExtend(uint16_t field, int width) {
  const uint32_t sign = 1u << (width - 1);
  return (static_cast<uint32_t>(field) ^ sign) - sign;
}

// Branch offsets count words from the next instruction; addresses are bytes.
uint32_t branchTarget(uint32_t address, uint16_t offset, int width) {
  // Offset 0xFF at width 8 is -1, so from address 0x100 the target is 0x102 - 2 = 0x100, a branch
  // to itself.
  return address + 2u + 2u * signExtend(offset, width);
}

// The second word of a two-word instruction is a WORD2 word (top four bits set).
bool qualifies(uint16_t secondWord, InstSet set) {
  // Validity is tested first because getInstType demands a valid word, and what follows an
  // instruction may be arbitrary data.
  return isOpcodeValid(secondWord, set) && getInstType(secondWord, set) == InstType::WORD2;
}

void printFields(Line& line, const InstructionRow& row, uint16_t word, int first) {
  for (int index = first; index < 3; ++index)
    if (row.operand[index].present)
      line.operand(row.operand[index].read(word));
}

const char* disassemble(InstSet set, uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount,
                        char* buf, char* tmp) {
  INVARIANT(wordCount != nullptr);
  const InstructionRow& row = rowOfWord(instructionTable(set), firstWord);
  Line line(buf, tmp, getInstName(row.type));
  *wordCount = 1;
  const uint16_t one = row.operand[0].read(firstWord);
  const bool withSecondWord = row.word2.present && qualifies(secondWord, set);
  const uint16_t secondPart = withSecondWord ? getOperandOne(secondWord, set) : 0;
  if (withSecondWord)
    *wordCount = 2;

  switch (row.disassembly) {
  case Disassembly::fields:
    printFields(line, row, firstWord, 0);
    break;
  case Disassembly::shortBranch:
    line.operand(branchTarget(address, one, 8));
    break;
  case Disassembly::longBranch:
    line.operand(branchTarget(address, one, 11));
    break;
  case Disassembly::twoWordAddress:
    // The second word holds the high 12 bits of a word address, doubled into bytes: 0xEC34 then
    // 0xF012 gives 0x1234 << 1 = 0x2468.
    if (withSecondWord)
      line.operand(((static_cast<uint32_t>(secondPart) << 8) | one) << 1);
    else
      line.unknown();
    // Starts at 1 because the address has used up operand one; CALL still prints its bit 8, GOTO
    // has nothing left.
    printFields(line, row, firstWord, 1);
    break;
  case Disassembly::lfsrLiteral:
    line.operand(one);
    // The literal's high four bits come from the first word: 0xEE1A then 0xF0BC prints 0x1,0xabc.
    if (withSecondWord)
      line.operand((static_cast<uint32_t>(row.operand[1].read(firstWord)) << 8) | (secondPart & 0xff));
    else
      line.unknown();
    break;
  case Disassembly::movffDestination:
    line.operand(one);
    if (withSecondWord)
      line.operand(secondPart);
    else
      line.unknown();
    break;
  }
  return buf;
}

}  // namespace

const char* disasm(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount, InstSet set) {
  switch (set) {
  case Core14:
    return disasm_Core14(address, firstWord, secondWord, wordCount);
  case Core16:
    return disasm_Core16(address, firstWord, secondWord, wordCount);
  case Core12:
    return disasm_Core12(address, firstWord, secondWord, wordCount);
  case Core16E:
    return disasm_Core16E(address, firstWord, secondWord, wordCount);
  }
  INVARIANT(set >= Core14 && set <= Core16E);
  return nullptr;
}

// Each core keeps its own buffers, so a line of one core survives calls for another.
const char* disasm_Core14(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount) {
  static char buf[bufferSize];
  static char tmp[bufferSize];
  return disassemble(Core14, address, firstWord, secondWord, wordCount, buf, tmp);
}

const char* disasm_Core16(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount) {
  static char buf[bufferSize];
  static char tmp[bufferSize];
  return disassemble(Core16, address, firstWord, secondWord, wordCount, buf, tmp);
}

const char* disasm_Core12(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount) {
  static char buf[bufferSize];
  static char tmp[bufferSize];
  return disassemble(Core12, address, firstWord, secondWord, wordCount, buf, tmp);
}

const char* disasm_Core16E(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount) {
  static char buf[bufferSize];
  static char tmp[bufferSize];
  return disassemble(Core16E, address, firstWord, secondWord, wordCount, buf, tmp);
}
