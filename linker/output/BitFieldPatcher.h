#ifndef OSTREL_LINKER_OUTPUT_BITFIELDPATCHER_H
#define OSTREL_LINKER_OUTPUT_BITFIELDPATCHER_H

// What the four relocation patchers share: the types each accepts, the
// relocated value, the instruction words they build, and the plan of the
// fields that one relocation writes, which is checked against the section's
// data as a whole before its first bit is written, so that no relocation is
// ever half applied.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Coff.h"
#include "CoffRecords.h"
#include "Data.h"
#include "Instruction.h"

extern const char* const kUnsupportedRelocation;

// The relocation types that a patcher accepts, one bit per code.
typedef uint64_t RelocTypes;
constexpr RelocTypes relocTypes(std::initializer_list<RelocType> types) {
  RelocTypes set = 0;
  for (RelocType type : types)
    set |= RelocTypes(1) << type;
  return set;
}

// "file '...', section '...', ": what a failed relocation's message begins with.
std::string relocationPlace(const Coff& coff, const std::string& scnName);

// False, with the message in err, when r_symndx lies outside the symbol table.
bool hasRelocationSymbol(const reloc& r, const std::vector<syment>& symTbl, std::string& err);

// The symbol's value plus the sign-extended addend, modulo 2^32.
inline uint32_t relocatedValue(const reloc& r, const std::vector<syment>& symTbl) {
  return symTbl[r.r_symndx].n_value + static_cast<uint32_t>(static_cast<int32_t>(r.r_offset));
}

// The relocated value of a relocation of an accepted type whose symbol lies in
// the table; otherwise false with the message in err, and no entry read.
bool acceptedValue(RelocTypes accepted, const reloc& r, const std::vector<syment>& symTbl, uint32_t& value,
                   std::string& err);

// A whole instruction word built from 0: its type, then its first operand.
uint16_t instructionWord(InstType type, uint32_t operand, InstSet set);
// BSF f,b when set, else BCF f,b.
uint16_t bitInstruction(bool set, uint32_t file, uint32_t bit, InstSet instSet);

// The trace line of a patcher before it writes.
void tracePatch(const char* patcher, uint32_t value, const reloc& r);

// The fields that one relocation writes: at most two, each inside the 16-bit
// word at its byte offset.
class FieldPlan {
public:
  explicit FieldPlan(const reloc& r) : cReloc(r), cCount(0) {}

  // Bits srcBegin.. of value into bits dstBegin.. of the word at r_vaddr + wordOffset.
  void field(uint32_t value, uint16_t srcBegin, uint16_t dstBegin, uint16_t width, uint32_t wordOffset = 0);
  // A whole word at r_vaddr + wordOffset.
  void word(uint16_t value, uint32_t wordOffset = 0) { field(value, 0, 0, 16, wordOffset); }
  // Bank or page selection by single bits: BSF or BCF words that copy bits
  // valueBit and valueBit + 1 of value into bits fileBit and fileBit + 1 of
  // a register; the first word when the processor has 2 banks or pages or
  // more (count), the second at r_vaddr + 2 when it has 3 or more.
  void selectBits(uint16_t count, uint32_t value, unsigned valueBit, uint32_t file, unsigned fileBit, InstSet set);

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
