/*
 * Turns groups of local symbols into fixed-size entries and back. A group is a header entry with
 * its address range, followed by its symbols, with no count or end mark. maker sees one block at a
 * time, so a group that crosses a block end comes out in parts for the caller to join.
 */
#include "LocalGroup.h"

#include <cstring>
#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "StringHelpers.h"

namespace {
const char headerName[] = "__LOCAL";
// Leaves out the terminator: 8 - 1 = 7 characters fill bytes 1 to 7, just before StartAddr at 8.
const std::size_t headerNameLength = sizeof headerName - 1;
} // namespace

LocalGroup::LocalGroup() : StartAddr(0), EndAddr(0) {}

LocalGroup::LocalGroup(int32_t startAddr, int32_t endAddr, const std::list<Symbol>& symbols)
    : StartAddr(startAddr), EndAddr(endAddr), Symbols(symbols) {}

LocalGroup::LocalGroup(const LocalGroup& other) { init(other); }

LocalGroup& LocalGroup::operator=(const LocalGroup& other) {
  if (&other != this)
    init(other);
  return *this;
}

void LocalGroup::init(const LocalGroup& other) {
  StartAddr = other.StartAddr;
  EndAddr = other.EndAddr;
  Symbols = other.Symbols;
}

void LocalGroup::storeHeader(unsigned char* at) const {
  at[0] = static_cast<unsigned char>(headerNameLength);
  std::memcpy(at + 1, headerName, headerNameLength);
  storeLittle32(at + 8, StartAddr);
  storeLittle32(at + 12, EndAddr);
}

bool LocalGroup::isHeader(const unsigned char* entry) {
  // Bytes 0 and 8 to 15 are not looked at: the name alone tells a header.
  return std::memcmp(entry + 1, headerName, headerNameLength) == 0;
}

void LocalGroup::maker(const Block& block, void (*hook)(void*, LocalGroup&), void* context) {
  LocalGroup current;
  bool readAny = false;
  for (int offset = 0; offset + EntrySize <= Block::Size; offset += EntrySize) {
    const unsigned char* entry = block.Bytes + offset;
    // A zero first name character marks an unused entry and ends the block.
    if (entry[1] == 0)
      break;
    readAny = true;
    if (isHeader(entry)) {
      // A header closes the group before it; at offset 0 there is none. Symbols that open a block
      // are passed on here with addresses 0.
      if (offset != 0)
        hook(context, current);
      current.StartAddr = loadLittle32(entry + 8);
      current.EndAddr = loadLittle32(entry + 12);
      current.Symbols.clear();
    } else {
      Symbol symbol;
      symbol.load(entry);
      current.Symbols.push_back(symbol);
    }
  }
  // No header follows the last group, so it is passed on here; an empty block yields nothing.
  if (readAny)
    hook(context, current);
}

void LocalGroup::print(std::ostream& os) const {
  os << "LocalGroup----{" << '\n';
  os << "   StartAddr=" << std::setw(10) << hexPrint(static_cast<uint32_t>(StartAddr), 4)
     << ",  EndAddr=" << std::setw(10) << hexPrint(static_cast<uint32_t>(EndAddr), 4) << '\n';
  for (const Symbol& symbol : Symbols)
    symbol.print(os);
  os << "}----LocalGroup" << '\n' << '\n';
}
