/*
 * Converts short symbols to and from 16-byte entries and prints them. Loading takes the bytes
 * unchecked and storing writes them back the same, so odd lengths and types survive a round trip;
 * copying and printing apply the limits instead.
 */
#include "Symbol.h"

#include <cstring>
#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "Invariant.h"
#include "TextField.h"

Symbol::Symbol() : NameLen(0), SymbolType(0), SymbolValue(0) { std::memset(Name, 0, sizeof Name); }

// The leading :: reaches the enum, because inside the class the plain name means the field.
Symbol::Symbol(const std::string& name, ::SymbolType type, int16_t value)
    : SymbolType(static_cast<unsigned char>(type)), SymbolValue(value) {
  // A name of exactly 12 characters is allowed and fills the field with no zero after it, so Name
  // must be read together with NameLen.
  INVARIANT(name.size() <= static_cast<std::size_t>(MAX_LENGTH));
  setText(NameLen, Name, name);
}

Symbol::Symbol(const Symbol& other) { init(other); }

Symbol& Symbol::operator=(const Symbol& other) {
  if (&other != this)
    init(other);
  return *this;
}

void Symbol::init(const Symbol& other) {
  // The length byte may come from a file: never copy more than the field holds.
  int count = other.NameLen < 0 ? 0 : (other.NameLen > MAX_LENGTH ? MAX_LENGTH : other.NameLen);
  // Clearing first means that bytes past the length in the source are not carried over; a copy of
  // a loaded symbol can therefore store different padding.
  std::memset(Name, 0, sizeof Name);
  std::memcpy(Name, other.Name, static_cast<std::size_t>(count));
  NameLen = other.NameLen;
  SymbolType = other.SymbolType;
  SymbolValue = other.SymbolValue;
}

void Symbol::store(unsigned char* at) const {
  at[0] = static_cast<unsigned char>(NameLen);
  std::memcpy(at + 1, Name, sizeof Name);
  at[13] = SymbolType;
  // The value takes bytes 14 and 15, low byte first: 0x1234 is stored as 34 12.
  storeLittle16(at + 14, SymbolValue);
}

void Symbol::load(const unsigned char* at) {
  NameLen = static_cast<int8_t>(at[0]);
  std::memcpy(Name, at + 1, sizeof Name);
  SymbolType = at[13];
  SymbolValue = loadLittle16(at + 14);
}

void Symbol::maker(const Block& block, void (*hook)(void*, Symbol&), void* context) {
  for (int offset = 0; offset + Size <= Block::Size; offset += Size) {
    // An empty entry is skipped, not taken as the end of the block.
    if (block.Bytes[offset] == 0)
      continue;
    Symbol record;
    record.load(block.Bytes + offset);
    hook(context, record);
  }
}

void Symbol::print(std::ostream& os) const {
  os << "Symbol: " << "   NameLen=" << std::setw(3) << static_cast<int>(NameLen)
     << ",  Name=" << std::setw(13) << fieldText(NameLen, Name, sizeof Name)
     << ",  SymbolType=" << std::setw(3) << static_cast<int>(SymbolType)
     << ",  SymbolValue=" << std::setw(4) << SymbolValue;
  // The type is unsigned, so the upper bound is enough; 152 to 255 have no name to index.
  if (SymbolType < SymbolTypeCount)
    os << ", <" << SymbolNames[SymbolType] << ">";
  else
    os << ", <bad type>";
  os << '\n' << '\n';
}
