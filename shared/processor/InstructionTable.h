#ifndef OSTREL_PROCESSOR_INSTRUCTIONTABLE_H
#define OSTREL_PROCESSOR_INSTRUCTIONTABLE_H

#include <cstddef>
#include <cstdint>

#include "Instruction.h"

// The one table per core from which decoding, validity, encoding, attributes,
// disassembly and mnemonic lookup are all answered. Internal to the processor
// library (and its tests); callers use the operations of Instruction.h.

// A run of bits of the first word. An operand that lies wholly in the second
// word is present with no bits in the first: it reads as 0 and writing it
// changes nothing.
struct OperandField {
  uint8_t low;
  uint8_t width;
  bool present;

  constexpr uint16_t mask() const { return static_cast<uint16_t>(((1u << width) - 1) << low); }
  constexpr uint16_t read(uint16_t word) const { return static_cast<uint16_t>((word & mask()) >> low); }
  constexpr uint16_t write(uint16_t word, uint32_t value) const {
    return static_cast<uint16_t>((word & ~mask()) | ((value << low) & mask()));
  }
};

// How the disassembler prints a type's operands: the first word's fields in
// order, or one of the forms computed from the address or the second word.
enum class Disassembly : uint8_t { fields, shortBranch, longBranch, twoWordAddress, lfsrLiteral, movffDestination };

// Whether the instruction occupies a second word, the relocation type of that
// word, and which operand continues in it (getWord2Arg).
struct SecondWord {
  bool present;
  int8_t reloct;
  int8_t arg;
};

struct InstructionRow {
  InstType type;
  uint16_t mask;
  uint16_t value;
  OperandField operand[3];
  int8_t operandReloct[3] = {-1, -1, -1};
  SecondWord word2 = {false, -1, -1};
  Disassembly disassembly = Disassembly::fields;

  constexpr bool matches(uint16_t word) const { return (word & mask) == value; }
};

struct InstructionTable {
  const InstructionRow* rows;  // in ascending type order, the order the decoder tries them
  size_t count;
  const int8_t* rowOfType;     // indexed by type 0..98, -1 where the core lacks the type
};

const InstructionTable& instructionTable(InstSet set);

// The first row that matches the word, or null when the word is no instruction.
const InstructionRow* findRow(const InstructionTable& table, uint16_t word);
// The row of a type of the core, or null.
const InstructionRow* findRowOfType(const InstructionTable& table, InstType type);

// The same, stopping the program when the word or type breaks the precondition.
const InstructionRow& rowOfWord(const InstructionTable& table, uint16_t word);
const InstructionRow& rowOfType(const InstructionTable& table, InstType type);

#endif
