#ifndef OSTREL_LINKER_OUTPUT_BITFIELDPATCHER_H
#define OSTREL_LINKER_OUTPUT_BITFIELDPATCHER_H

// What the four relocation patchers share: the relocated value of a
// relocation, the instruction words they build, and the plan of the fields
// that one relocation writes, which is checked against the section's data as
// a whole before its first bit is written, so that no relocation is ever half
// applied.

#include <cstdint>
#include <string>
#include <vector>

#include "Coff.h"
#include "CoffRecords.h"
#include "Data.h"
#include "Instruction.h"

extern const char* const kUnsupportedRelocation;

// "file '...', section '...', ": what a failed relocation's message begins with.
std::string relocationPlace(const Coff& coff, const std::string& scnName);

// False, with the message in err, when r_symndx lies outside the symbol table.
bool hasRelocationSymbol(const reloc& r, const std::vector<syment>& symTbl, std::string& err);

// The symbol's value plus the sign-extended addend, modulo 2^32.
inline uint32_t relocatedValue(const reloc& r, const std::vector<syment>& symTbl) {
  return symTbl[r.r_symndx].n_value + static_cast<uint32_t>(static_cast<int32_t>(r.r_offset));
}

// A whole instruction word built from 0: its type, then its first operand.
uint16_t instructionWord(InstType type, uint32_t operand, InstSet set);
// BSF f,b when set, else BCF f,b.
uint16_t bitInstruction(bool set, uint32_t file, uint32_t bit, InstSet set_);

// The fields that one relocation writes: at most two, each inside the 16-bit
// word at its byte offset.
class FieldPlan {
public:
  explicit FieldPlan(const reloc& r) : cReloc(r), cCount(0) {}

  // Bits srcBegin.. of value into bits dstBegin.. of the word at r_vaddr + wordOffset.
  void field(uint32_t value, uint16_t srcBegin, uint16_t dstBegin, uint16_t width, uint32_t wordOffset = 0);
  // A whole word at r_vaddr + wordOffset.
  void word(uint16_t value, uint32_t wordOffset = 0) { field(value, 0, 0, 16, wordOffset); }

  // Writes every field, or, when one of them would lie outside the data,
  // none, and returns false with the message in err.
  bool apply(Data& data, std::string& err) const;

private:
  struct Field {
    uint64_t offset;
    uint32_t value;
    uint16_t srcBegin;
    uint16_t dstBegin;
    uint16_t width;
  };

  const reloc& cReloc;
  Field cFields[2];
  int cCount;
};

#endif
