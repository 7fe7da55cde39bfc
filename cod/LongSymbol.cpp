/*
 * Packs long symbol records into the bytes of a block and reads them back. A record's size depends
 * on its length byte, so reading is a walk: each length byte gives the start of the next record,
 * and records must follow one another without a gap. The caller of store picks the place and can
 * use storedSize to find the next one.
 */
#include "LongSymbol.h"

#include <cstring>
#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "Invariant.h"
#include "StringHelpers.h"
#include "SymbolType.h"

LongSymbol::LongSymbol() : NameLen(0), Type(0), Value(0) {}

LongSymbol::LongSymbol(const LongSymbol& other) { init(other); }

LongSymbol& LongSymbol::operator=(const LongSymbol& other) {
  if (&other != this)
    init(other);
  return *this;
}

void LongSymbol::init(const LongSymbol& other) {
  NameLen = other.NameLen;
  Name = other.Name;
  Type = other.Type;
  Value = other.Value;
}

int LongSymbol::storedSize() const { return 7 + NameLen; }

void LongSymbol::store(unsigned char* at) const {
  // A length byte of 0 or 128 and more ends a reader's walk of the block, so
  // such a record would hide every record after it.
  INVARIANT(NameLen >= 1 && Name.size() <= static_cast<std::size_t>(NameLen));
  // With NameLen 3 the name takes bytes 1 to 3, Type bytes 4 and 5, and Value bytes 6 to 9, 10
  // bytes in all.
  at[0] = static_cast<unsigned char>(NameLen);
  // Name may be shorter than NameLen; without the fill, the bytes between would keep what the
  // buffer held before.
  std::memset(at + 1, 0, static_cast<std::size_t>(NameLen));
  std::memcpy(at + 1, Name.data(), Name.size());
  storeLittle16(at + 1 + NameLen, Type);
  storeBig32(at + 3 + NameLen, Value);
}

void LongSymbol::maker(const Block& block, void (*hook)(void*, LongSymbol&), void* context) {
  int offset = 0;
  while (offset < Block::Size) {
    const unsigned char* at = block.Bytes + offset;
    // Read as signed, a byte of 128 becomes -128, so one test for 0 or less catches both kinds of
    // end.
    int length = static_cast<int8_t>(at[0]);
    if (length <= 0 || offset + 7 + length > Block::Size)
      break;
    LongSymbol record;
    record.NameLen = static_cast<int8_t>(length);
    const void* zero = std::memchr(at + 1, 0, static_cast<std::size_t>(length));
    std::size_t characters = zero != nullptr ? static_cast<const unsigned char*>(zero) - (at + 1)
                                             : static_cast<std::size_t>(length);
    // Only the text is shortened at a zero byte. NameLen keeps the stored length, so storedSize
    // still gives the record's size in the block.
    record.Name.assign(reinterpret_cast<const char*>(at + 1), characters);
    record.Type = loadLittle16(at + 1 + length);
    record.Value = loadBig32(at + 3 + length);
    offset += 7 + length;
    hook(context, record);
  }
}

void LongSymbol::print(std::ostream& os) const {
  os << "LongSymbol: " << "   NameLen=" << std::setw(3) << static_cast<int>(NameLen)
     << ",  Type=" << std::setw(3) << Type << ",  Value=" << std::setw(10)
     << hexPrint(static_cast<uint32_t>(Value), 4) << ",  Name= " << Name;
  // Type is signed and may come from a file, so both bounds are checked before it indexes the
  // names.
  if (Type >= 0 && Type < SymbolTypeCount)
    os << ", <" << SymbolNames[Type] << ">";
  else
    os << ", <bad type>";
  os << '\n' << '\n';
}
