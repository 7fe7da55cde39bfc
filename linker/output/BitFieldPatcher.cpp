// The bit-field writer under every relocation patcher, and the checks that
// keep a relocation from reading outside its symbol table or writing outside
// its section's data.
#include "BitFieldPatcher.h"

#include <iostream>

#include "CoffDump.h"
#include "InstructionEncoding.h"
#include "Invariant.h"
#include "Linker.h"
#include "StringHelpers.h"

const char* const kUnsupportedRelocation = "unsupported relocation type.";

namespace {

std::string relocationAt(const reloc& r) { return "relocation at offset " + hexPrint(r.r_vaddr, 4); }

} // namespace

std::string relocationPlace(const Coff& coff, const std::string& scnName) {
  return "file '" + coff.cFileName + "', section '" + scnName + "', ";
}

bool hasRelocationSymbol(const reloc& r, const std::vector<syment>& symTbl, std::string& err) {
  if (r.r_symndx < symTbl.size())
    return true;
  err = relocationAt(r) + " names symbol " + std::to_string(r.r_symndx) + ", but the symbol table holds " +
        std::to_string(symTbl.size()) + " entries.";
  return false;
}

bool acceptedValue(RelocTypes accepted, const reloc& r, const std::vector<syment>& symTbl, uint32_t& value,
                   std::string& err) {
  // The bound comes first because shifting a 64-bit set by 64 or more is undefined. If only bit 5
  // of accepted is set, type 5 passes, while type 6 leaves 0 after the shift and is refused.
  if (r.r_type >= 64 || ((accepted >> r.r_type) & 1) == 0) {
    err = kUnsupportedRelocation;
    return false;
  }
  // relocatedValue indexes the table without a check of its own, so this has to come before it.
  if (!hasRelocationSymbol(r, symTbl, err))
    return false;
  value = relocatedValue(r, symTbl);
  return true;
}

uint16_t instructionWord(InstType type, uint32_t operand, InstSet set) {
  uint16_t word = 0;
  setInstType(&word, type, set);
  setOperandOne(&word, operand, set);
  return word;
}

uint16_t bitInstruction(bool set, uint32_t file, uint32_t bit, InstSet instSet) {
  uint16_t word = instructionWord(set ? InstType::BSF : InstType::BCF, file, instSet);
  setOperandTwo(&word, bit, instSet);
  return word;
}

void tracePatch(const char* patcher, uint32_t value, const reloc& r) {
  std::cout << patcher << "() - value=" << hexPrint(value, 4) << " ";
  print(r, std::cout);
}

void FieldPlan::field(uint32_t value, uint16_t srcBegin, uint16_t dstBegin, uint16_t width, uint32_t wordOffset) {
  INVARIANT(cCount < 2);
  // The field must end within its 16-bit word, and srcBegin + width may be 31 at most: 15 bits
  // from bit 16 are accepted, 16 bits from there are not.
  INVARIANT(width >= 1 && width <= 16 && dstBegin + width <= 16 && srcBegin + width < 32);
  // The sum is made in 64 bits so that it can't wrap: r_vaddr 0xFFFFFFFE plus 2 stays 0x100000000
  // and fails the check in apply, where a 32-bit sum would be 0 and pass.
  cFields[cCount++] = Field{uint64_t(cReloc.r_vaddr) + wordOffset, value, srcBegin, dstBegin, width};
}

void FieldPlan::selectBits(uint16_t count, uint32_t value, unsigned valueBit, uint32_t file, unsigned fileBit,
                           InstSet set) {
  // A count of 0 or 1 plans nothing. With count 4, value 0x100, valueBit 7 and fileBit 5, bit 7 is
  // 0 and gives BCF file,5, then bit 8 is 1 and gives BSF file,6. Two words fill the plan, so it
  // must be empty before.
  if (count >= 2)
    word(bitInstruction((value >> valueBit) & 1, file, fileBit, set));
  if (count >= 3)
    word(bitInstruction((value >> (valueBit + 1)) & 1, file, fileBit + 1, set), 2);
}

// Only the bytes that a field's bits fall in must lie inside the data: a
// byte-wide field may patch the last byte of a section of odd length.
bool FieldPlan::apply(Data& data, std::string& err) const {
  for (int k = 0; k < cCount; ++k) {
    const Field& f = cFields[k];
    // At offset 4, a field with dstBegin 0 and width 8 ends in byte 4 (7 / 8 = 0); with width 9 it
    // ends in byte 5.
    uint64_t lastByte = f.offset + (f.dstBegin + f.width - 1) / 8;
    if (lastByte >= data.size()) {
      err =
          relocationAt(cReloc) + " writes beyond the " + std::to_string(data.size()) + " bytes of the section's data.";
      return false;
    }
  }
  for (int k = 0; k < cCount; ++k) {
    const Field& f = cFields[k];
    Linker::patch(data, static_cast<uint32_t>(f.offset), f.value, f.srcBegin, f.dstBegin, f.width);
  }
  return true;
}

void Linker::patch(Data& data, uint32_t rawOffset, uint32_t value, uint16_t srcBegin, uint16_t dstBegin,
                   uint16_t width) {
  INVARIANT(width <= 16);
  INVARIANT(srcBegin < 32);
  INVARIANT(dstBegin < 16);
  INVARIANT(srcBegin + width < 32);
  // Checks only where the word begins. bitToggle checks each bit's position, but by then lower
  // bits may be written, which is why apply measures every field beforehand.
  INVARIANT(rawOffset <= data.size());
  for (uint16_t i = 0; i < width; ++i)
    bitToggle(data, dstBegin + 8 * uint64_t(rawOffset) + i, ((value >> (srcBegin + i)) & 1) != 0);
}

// Bits count from the lowest bit of byte 0, which stores words low byte first: bit 35 is bit 3 of
// byte 4, mask 0x08.
void Linker::bitToggle(Data& data, uint64_t bitPos, bool on) {
  INVARIANT(bitPos < 8 * uint64_t(data.size()));
  unsigned char mask = static_cast<unsigned char>(1u << (bitPos % 8));
  if (on)
    data.bytes()[bitPos / 8] |= mask;
  else
    data.bytes()[bitPos / 8] &= static_cast<unsigned char>(~mask);
}
